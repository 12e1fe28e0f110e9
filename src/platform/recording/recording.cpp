#include "platform/recording/recording.h"

#include <cstdio>

namespace corvane {
namespace {

// "/work//" becomes "/work", while "/" stays as it is because the last character is never removed.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives an empty text, which callers take as no
// parent.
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

class MemoryAppendFile : public AppendFile {
public:
    MemoryAppendFile(std::map<std::string, std::string>& files, std::string path)
        : files_(files), path_(std::move(path)) {}
    void append(const std::string& bytes) override { files_[path_] += bytes; }
    void truncate() override { files_[path_].clear(); }

private:
    std::map<std::string, std::string>& files_;
    std::string path_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() { addFolder(current); }

bool MemoryFileSystem::canCreate(const std::string& path) const {
    std::string parent = parentOf(path);
    return !folders.count(withoutTrailingSlash(path)) && !readOnly.count(path) &&
           (parent.empty() || folders.count(parent));
}

// Follows a single step: a link that names another link is not followed further.
std::string MemoryFileSystem::resolved(const std::string& path) const {
    auto link = links.find(path);
    return link == links.end() ? path : link->second;
}

std::unique_ptr<AppendFile> MemoryFileSystem::createFile(const std::string& name) {
    const std::string path = resolved(name);
    if (!canCreate(path)) return nullptr;
    files[path].clear();
    return std::make_unique<MemoryAppendFile>(files, path);
}

bool MemoryFileSystem::replaceFile(const std::string& name, const std::string& bytes) {
    const std::string path = resolved(name);
    if (!canCreate(path)) return false;
    files[path] = bytes;
    return true;
}

std::optional<std::string> MemoryFileSystem::readFile(const std::string& path) {
    auto found = files.find(resolved(path));
    if (found == files.end()) return std::nullopt;
    return found->second;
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
    // Resolving first gives a link and its target the same identity.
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

// Stores directly, without regard to links, readOnly or spaceLeft.
void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes) {
    addFolder(parentOf(path));
    files[path] = bytes;
}

void MemoryFileSystem::addFolder(const std::string& path) {
    for (std::string folder = withoutTrailingSlash(path); !folder.empty(); folder = parentOf(folder)) {
        folders.insert(folder);
        // parentOf("/") is "/" again, so the loop would not end without this.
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

// Answers from layout alone and adds nothing to events.
std::optional<KeyStroke> RecordingDesktop::keyForCharacter(char32_t character) {
    auto found = layout.find(character);
    if (found == layout.end()) return std::nullopt;
    return found->second;
}

}  // namespace corvane
