#include "backends/recording/recording.h"

#include <cstdio>

namespace corvane {
namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string parentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string keyName(int keyCode) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", keyCode);
    return text;
}

constexpr const char* noSpace = "No space left on device";

}  // namespace

// A file written straight into the map; a write beyond the space left fails and makes
// close() take the file back, leaving the old content.
class MemoryAppendFile : public AppendFile {
public:
    MemoryAppendFile(MemoryFileSystem& system, std::string path) : system_(system), path_(std::move(path)) {
        if (auto found = system_.files.find(path_); found != system_.files.end()) before_ = found->second;
        system_.files[path_].clear();
    }
    void append(std::string_view bytes) override {
        if (failed_ || !system_.takeSpace(path_, bytes.size())) {
            failed_ = true;
            return;
        }
        system_.files[path_] += bytes;
    }
    void truncate() override {
        system_.files[path_].clear();
        failed_ = false;
    }
    std::optional<std::string> close() override {
        if (!failed_) return std::nullopt;
        if (before_) system_.files[path_] = *before_;
        else system_.files.erase(path_);
        return noSpace;
    }

private:
    MemoryFileSystem& system_;
    std::string path_;
    std::optional<std::string> before_;  // the file it replaces, if there was one
    bool failed_ = false;
};

MemoryFileSystem::MemoryFileSystem() { addFolder(current); }

std::optional<std::string> MemoryFileSystem::whyNotWritable(const std::string& path) const {
    std::string parent = parentOf(path);
    if (folders.count(withoutTrailingSlash(path))) return "Is a directory";
    if (readOnly.count(path)) return "Permission denied";
    if (!parent.empty() && !folders.count(parent)) return "No such file or directory";
    return std::nullopt;
}

bool MemoryFileSystem::takeSpace(const std::string& path, std::size_t bytes) {
    for (auto& [folder, left] : spaceLeft) {
        if (!path.starts_with(folder)) continue;
        if (bytes > left) return false;
        left -= bytes;
    }
    return true;
}

std::string MemoryFileSystem::resolved(const std::string& path) const {
    auto link = links.find(path);
    return link == links.end() ? path : link->second;
}

CreatedFile MemoryFileSystem::createFile(const std::string& name) {
    const std::string path = resolved(name);
    if (std::optional<std::string> failure = whyNotWritable(path)) return {nullptr, *failure};
    return {std::make_unique<MemoryAppendFile>(*this, path), {}};
}

std::optional<std::string> MemoryFileSystem::replaceFile(const std::string& name, const std::string& bytes) {
    const std::string path = resolved(name);
    if (std::optional<std::string> failure = whyNotWritable(path)) return failure;
    if (!takeSpace(path, bytes.size())) return noSpace;
    files[path] = bytes;
    return std::nullopt;
}

FileContent MemoryFileSystem::readFile(const std::string& name) {
    FileContent content = contentOf(resolved(name));
    if (afterRead) afterRead(name);
    return content;
}

FileContent MemoryFileSystem::contentOf(const std::string& path) const {
    if (folders.count(withoutTrailingSlash(path))) return {false, {}, "Is a directory"};
    auto found = files.find(path);
    if (found == files.end()) return {false, {}, {}};
    return {true, found->second, {}};
}

EntryInfo MemoryFileSystem::entryInfo(const std::string& name) {
    const std::string path = resolved(name);
    if (folders.count(withoutTrailingSlash(path))) return {true, true, 4096};
    auto found = files.find(path);
    if (found == files.end()) return {};
    return {true, false, static_cast<std::int64_t>(found->second.size())};
}

// A file's identity comes from the path it is kept under; folders are not asked for.
std::optional<FileIdentity> MemoryFileSystem::identityOf(const std::string& name) {
    const std::string path = resolved(name);
    if (!files.count(path)) return std::nullopt;
    return FileIdentity{1, std::hash<std::string>{}(path)};
}

bool MemoryFileSystem::removeFile(const std::string& name) { return files.erase(resolved(name)) > 0; }

std::optional<std::string> MemoryFileSystem::environment(const std::string& name) {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
}

void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes) {
    addFolder(parentOf(path));
    files[path] = bytes;
}

void MemoryFileSystem::addFolder(const std::string& path) {
    for (std::string folder = withoutTrailingSlash(path); !folder.empty(); folder = parentOf(folder)) {
        folders.insert(folder);
        if (folder == "/") break;
    }
}

bool RecordingUserInterface::showReportWindow(const ReportWindow& window) {
    if (!windowsAvailable) return false;
    windows.push_back(window);
    return true;
}

bool RecordingUserInterface::showInformation(const std::string& title, const std::string& text) {
    if (!windowsAvailable) return false;
    information.push_back(title + ": " + text);
    return true;
}

std::optional<DisplaySize> RecordingUserInterface::primaryDisplaySize() {
    if (!windowsAvailable) return std::nullopt;
    return display;
}

void RecordingDesktop::bringToForeground(std::uint64_t window) { events.push_back("foreground " + std::to_string(window)); }

void RecordingDesktop::keyEvent(int keyCode, bool down) { events.push_back((down ? "down " : "up ") + keyName(keyCode)); }

std::optional<KeyStroke> RecordingDesktop::keyForCharacter(char32_t character) {
    auto found = layout.find(character);
    if (found == layout.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> viewLines(const TextView& view) {
    std::vector<std::string> lines;
    const std::string_view content = view.content;
    std::size_t start = 0;
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string_view::npos; start = end + 2)
        lines.emplace_back(content.substr(start, end - start));
    if (start < content.size()) lines.emplace_back(content.substr(start));
    return lines;
}

}  // namespace corvane
