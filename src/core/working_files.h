// The working files in the data folder: the line map, the error file and the debug log,
// each a small sink. Each is built by its run and put in place whole when it is closed,
// so that two runs at once never mix their entries; a sink whose file is not open (not
// yet, or no longer) drops what it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace corvane {

constexpr const char* lineMapName = "lineno.txt";
constexpr const char* errorFileName = "PasmErrors.txt";
constexpr const char* debugLogName = "Corvane.txt";
constexpr const char* simTraceName = "Corvane-sim.json";
constexpr const char* simPictureName = "Corvane-sim.svg";

// PasmErrors.txt: the PIO error blocks and the check report.
struct ErrorFile {
    std::unique_ptr<AppendFile> file;  // null once closed for the check window
};

// Corvane.txt, from the first #DEBUG line on.
struct DebugLog {
    std::unique_ptr<AppendFile> file;
};

// lineno.txt, written in Tiller mode only: one entry per output line.
struct LineMap {
    std::unique_ptr<AppendFile> file;
};

// A file the run reads: the source, or a file it names in an #INCLUDE line. No file the
// run writes may be one of them, under whatever name.
struct ReadFile {
    FileIdentity identity;
    std::string what;  // why it may not be written, as the reports say it
};

struct WorkingFiles {
    LineMap lineMap;
    ErrorFile errorFile;
    DebugLog debugLog;
    std::vector<ReadFile> readFiles;
};

// Takes note of the file at the path, when there is one, as a file the run reads.
void noteReadFile(WorkingFiles& working, FileSystem& files, const std::string& path, const std::string& what);
// The file the run reads that the path names, if any.
const ReadFile* readFileAt(const WorkingFiles& working, FileSystem& files, const std::string& path);

// Each appends the text and CR LF.
void writeErrorLine(ErrorFile& errorFile, std::string_view text);
void writeDebugLine(DebugLog& debugLog, std::string_view text);

// One entry: the line number as a signed 32-bit little-endian integer.
void addLineMapEntry(LineMap& lineMap, std::int64_t lineNumber);
// Empties the map when the reading starts over.
void clearLineMap(LineMap& lineMap);

// Starts dataFolder + name afresh, or ends the run; so does a name under which stands a
// file the run reads.
std::unique_ptr<AppendFile> createWorkingFile(const WorkingFiles& working, FileSystem& files,
                                              const std::string& dataFolder, const std::string& name);
// Puts a working file made by createWorkingFile in place, or ends the run with the
// report of the file at `path` that could not be written whole.
void closeWorkingFileOrStop(std::unique_ptr<AppendFile>& file, const std::string& path);
// Writes dataFolder + name whole, or ends the run, as createWorkingFile does.
void writeWorkingFile(const WorkingFiles& working, FileSystem& files, const std::string& dataFolder,
                      const std::string& name, std::string_view bytes);
// Puts the open working files in place; the fatal report's text for the first one that
// could not be written whole, if any (its old file then stays as it was).
std::optional<std::string> closeWorkingFiles(WorkingFiles& working, const std::string& dataFolder);

}  // namespace corvane
