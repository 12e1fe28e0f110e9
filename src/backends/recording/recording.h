// The recording backend: an in-memory file system and fakes that record what the run
// asked of processes, windows and the desktop, so that a whole run can be checked in a
// test.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "backends/console/console.h"
#include "platform/platform.h"

namespace corvane {

class MemoryFileSystem : public FileSystem {
public:
    MemoryFileSystem();
    CreatedFile createFile(const std::string& path) override;
    std::optional<std::string> replaceFile(const std::string& path, const std::string& bytes) override;
    FileContent readFile(const std::string& path) override;
    EntryInfo entryInfo(const std::string& path) override;
    std::optional<FileIdentity> identityOf(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    std::string currentFolder() override { return current; }
    std::string homeFolder() override { return home; }
    std::optional<std::string> environment(const std::string& name) override;
    PathStyle pathStyle() override { return style; }

    // Adds a file and every folder above it.
    void addFile(const std::string& path, const std::string& bytes);
    void addFolder(const std::string& path);  // with or without a trailing "/"

    std::map<std::string, std::string> files;
    std::set<std::string> folders;     // without trailing "/"
    std::set<std::string> readOnly;    // paths whose creation fails
    // The bytes the files of a folder ("/host/DATA/") may still take, where limited: a
    // write beyond it fails, as on a full disk. A working file appears as it is written
    // and is taken back when it fails.
    std::map<std::string, std::size_t> spaceLeft;
    std::map<std::string, std::string> variables;
    std::map<std::string, std::string> links;  // a path that names the file of another path
    std::function<void(const std::string&)> afterRead;  // called with the path after each read
    std::string current = "/work";
    std::string home = "/home/user";
    PathStyle style = PathStyle::Posix;  // the paths the run derives; the files' own are POSIX

private:
    friend class MemoryAppendFile;
    std::optional<std::string> whyNotWritable(const std::string& path) const;
    bool takeSpace(const std::string& path, std::size_t bytes);
    FileContent contentOf(const std::string& path) const;
    std::string resolved(const std::string& path) const;
};

struct StartedProgram {
    std::string program;
    std::vector<std::string> args;
    std::string workingFolder;
    bool operator==(const StartedProgram&) const = default;
};

class RecordingProcesses : public Processes {
public:
    std::optional<std::string> startDetached(const std::string& program, const std::vector<std::string>& args,
                                             const std::string& workingFolder) override {
        started.push_back({program, args, workingFolder});
        return startFailure;
    }
    ProgramRun runAndWait(const std::string& program, const std::vector<std::string>& args) override {
        waitedFor.push_back({program, args, ""});
        return onRun ? onRun(waitedFor.back()) : ProgramRun{true, 0, {}};
    }
    std::vector<StartedProgram> started;    // also the starts that failed
    std::optional<std::string> startFailure;  // the reason every start then fails with
    std::vector<StartedProgram> waitedFor;  // with an empty working folder: the current one
    std::function<ProgramRun(const StartedProgram&)> onRun;  // stands in for the program's work
};

// Without windowsAvailable it behaves as a display that cannot be opened: nothing is
// shown and every call says so.
class RecordingUserInterface : public UserInterface {
public:
    bool showReportWindow(const ReportWindow& window) override;
    bool showInformation(const std::string& title, const std::string& text) override;
    std::optional<DisplaySize> primaryDisplaySize() override;

    std::vector<ReportWindow> windows;
    std::vector<std::string> information;
    DisplaySize display{1920, 1080};
    bool windowsAvailable = true;
};

// Records every call as one line: "down 0xA2", "up 0x43", "pause 100", "foreground 7",
// "clipboard <text>".
class RecordingDesktop : public Desktop {
public:
    std::vector<DesktopWindow> topLevelWindows() override { return windows; }
    void bringToForeground(std::uint64_t window) override;
    void keyEvent(int keyCode, bool down) override;
    std::optional<KeyStroke> keyForCharacter(char32_t character) override;
    void setClipboardText(const std::string& text) override { events.push_back("clipboard " + text); }
    void pause(int milliseconds) override { events.push_back("pause " + std::to_string(milliseconds)); }

    std::vector<DesktopWindow> windows;
    std::map<char32_t, KeyStroke> layout;
    std::vector<std::string> events;
};

// A platform made of the recording parts, with the console rendering into two texts.
struct RecordingPlatform {
    MemoryFileSystem files;
    RecordingProcesses processes;
    RecordingUserInterface ui;
    std::ostringstream consoleOut, consoleErr;
    ConsoleUserInterface console{consoleOut, consoleErr};
    RecordingDesktop desktop;
    Platform platform{files, processes, ui, console, desktop};
};

// The lines of a view's content, without their line ends, for a test to compare.
std::vector<std::string> viewLines(const TextView& view);

}  // namespace corvane
