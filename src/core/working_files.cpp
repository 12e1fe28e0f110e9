#include "core/working_files.h"

#include "core/fatal.h"

namespace corvane {
namespace {

void appendLine(AppendFile* file, std::string_view text) {
    if (!file) return;
    file->append(text);
    file->append("\r\n");
}

std::string creationFailure(const std::string& path, const std::string& reason) {
    return "Failed to created file " + path + withReason(reason);
}

// Closes the file, when it is open; the report when it could not be put in place.
std::optional<std::string> closeWorkingFile(std::unique_ptr<AppendFile>& file, const std::string& path) {
    if (!file) return std::nullopt;
    std::optional<std::string> failure = file->close();
    // Reset even when the close failed, so that a second call finds null and reports nothing more.
    file.reset();
    if (!failure) return std::nullopt;
    return creationFailure(path, *failure);
}

}  // namespace

void writeErrorLine(ErrorFile& errorFile, std::string_view text) { appendLine(errorFile.file.get(), text); }

void writeDebugLine(DebugLog& debugLog, std::string_view text) { appendLine(debugLog.file.get(), text); }

void addLineMapEntry(LineMap& lineMap, std::int64_t lineNumber) {
    if (!lineMap.file) return;
    // Narrowing to 32 bits first gives negative numbers their two's complement pattern: -1 becomes
    // FF FF FF FF.
    auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(lineNumber));
    std::string entry(4, '\0');
    // Shifting fixes the byte order whatever the host's own: 300 is 0x12C and is stored as 2C 01
    // 00 00.
    for (int i = 0; i < 4; ++i) entry[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    lineMap.file->append(entry);
}

void clearLineMap(LineMap& lineMap) {
    if (lineMap.file) lineMap.file->truncate();
}

void noteReadFile(WorkingFiles& working, FileSystem& files, const std::string& path, const std::string& what) {
    if (std::optional<FileIdentity> identity = files.identityOf(path)) working.readFiles.push_back({*identity, what});
}

const ReadFile* readFileAt(const WorkingFiles& working, FileSystem& files, const std::string& path) {
    std::optional<FileIdentity> identity = files.identityOf(path);
    if (!identity) return nullptr;
    // The result points into readFiles, so a later noteReadFile may leave it dangling when the
    // vector grows.
    for (const ReadFile& read : working.readFiles)
        if (read.identity == *identity) return &read;
    return nullptr;
}

std::unique_ptr<AppendFile> createWorkingFile(const WorkingFiles& working, FileSystem& files,
                                              const std::string& dataFolder, const std::string& name) {
    const std::string path = dataFolder + name;
    // Must come before createFile, so that a file the run reads is refused before anything is
    // created under its name.
    if (const ReadFile* read = readFileAt(working, files, path)) reportFatal(creationFailure(path, read->what));
    CreatedFile created = files.createFile(path);
    if (!created.file) reportFatal(creationFailure(path, created.failure));
    return std::move(created.file);
}

void closeWorkingFileOrStop(std::unique_ptr<AppendFile>& file, const std::string& path) {
    if (std::optional<std::string> failure = closeWorkingFile(file, path)) reportFatal(*failure);
}

void writeWorkingFile(const WorkingFiles& working, FileSystem& files, const std::string& dataFolder,
                      const std::string& name, std::string_view bytes) {
    std::unique_ptr<AppendFile> file = createWorkingFile(working, files, dataFolder, name);
    file->append(bytes);
    closeWorkingFileOrStop(file, dataFolder + name);
}

std::optional<std::string> closeWorkingFiles(WorkingFiles& working, const std::string& dataFolder) {
    std::optional<std::string> first;
    auto close = [&](std::unique_ptr<AppendFile>& file, const char* name) {
        std::optional<std::string> failure = closeWorkingFile(file, dataFolder + name);
        // Only the earliest failure is kept, but the remaining files are still closed.
        if (!first) first = failure;
    };
    close(working.lineMap.file, lineMapName);
    close(working.errorFile.file, errorFileName);
    close(working.debugLog.file, debugLogName);
    return first;
}

}  // namespace corvane
