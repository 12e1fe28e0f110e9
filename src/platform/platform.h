// The interfaces through which the run reaches files, programs, windows and the
// desktop. Everything above this layer is pure logic over these calls, so a whole run
// can be driven in memory against the recording backend.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A file that one run builds: what is appended goes to a temporary beside the file, and
// close() puts it in place whole, so that a reader sees one run's complete file, never a
// part or a mix of two runs. Dropped without close(), it leaves the old file as it was.
class AppendFile {
public:
    virtual ~AppendFile() = default;
    virtual void append(std::string_view bytes) = 0;  // a failure is kept for close()
    virtual void truncate() = 0;                        // drops what was appended so far
    // Puts the file in place; the reason when it could not be written whole.
    virtual std::optional<std::string> close() = 0;
};

// A file made by createFile, or why it could not be made.
struct CreatedFile {
    std::unique_ptr<AppendFile> file;
    std::string failure;
};

// What readFile found: the whole content of a regular file, or why there is none. The
// reason is empty when nothing of that name exists, which the reports already say.
struct FileContent {
    bool read = false;
    std::string bytes;
    std::string failure;
};

// How the system writes paths: POSIX ("/" alone) or Windows ("\" written, "/" accepted,
// drive letters, programs named with ".exe").
enum class PathStyle { Posix, Windows };

struct EntryInfo {
    bool exists = false;
    bool isFolder = false;
    std::int64_t size = 0;
};

// What makes two names one file: its device and its number there (inode), so that a
// link or another spelling of a path is still the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The files a run reaches. A name that is a symbolic link is written through: the file
// it names is replaced, beside itself, and keeps its permission bits.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Starts a file that replaces the one at the path when it is closed; fails when the
    // path is a folder or another kind of file, an existing file is read-only, or the
    // folder is missing or cannot be written.
    virtual CreatedFile createFile(const std::string& path) = 0;
    // Writes the whole file or nothing: an earlier file of that name stays as it was
    // when the write fails. The reason of a failure, none when it is written.
    virtual std::optional<std::string> replaceFile(const std::string& path, const std::string& bytes) = 0;
    // Reads regular files only: a folder, a device, a FIFO or a socket is not read, and
    // looking at one does not block.
    virtual FileContent readFile(const std::string& path) = 0;
    // The same, read into the room of a text that the caller no longer needs, which spares
    // a large file new memory. A backend may read it as readFile does.
    virtual FileContent readFileInto(const std::string& path, std::string /*room*/) { return readFile(path); }
    virtual EntryInfo entryInfo(const std::string& path) = 0;
    // None when nothing of that name exists.
    virtual std::optional<FileIdentity> identityOf(const std::string& path) = 0;
    // Removes the file; false when it is not there or cannot be removed.
    virtual bool removeFile(const std::string& path) = 0;
    virtual std::string currentFolder() = 0;
    virtual std::string homeFolder() = 0;
    virtual std::optional<std::string> environment(const std::string& name) = 0;
    virtual PathStyle pathStyle() = 0;
};

// A program run to its end: whether it could be started, its exit status (-1 when it
// did not exit of itself), and what it wrote to standard error or why it could not be
// started.
struct ProgramRun {
    bool started = false;
    int status = -1;
    std::string errorText;
};

class Processes {
public:
    virtual ~Processes() = default;
    // Starts the program detached in workingFolder and does not wait for it; the reason
    // when it could not be started (its file not executable, no such folder), none once
    // it runs.
    virtual std::optional<std::string> startDetached(const std::string& program, const std::vector<std::string>& args,
                                                     const std::string& workingFolder) = 0;
    // Starts the program in the current folder and waits for it. A bare name is looked
    // for in the running program's own folder first, then through PATH, as the program
    // search of Windows does.
    virtual ProgramRun runAndWait(const std::string& program, const std::vector<std::string>& args) = 0;
};

struct Rgb {
    int r = 255, g = 255, b = 255;
    bool operator==(const Rgb&) const = default;
};

struct TextView {
    int x = 0, y = 0, width = 0, height = 0;
    int pointSize = 10;  // of "Courier New", or the default fixed font
    std::optional<Rgb> background;  // none: the default background
    Rgb text{0, 0, 0};
    bool wrap = false;
    // Its lines, each ended by CR LF; a last line without one is shown too. A report
    // read from a file is its text as read, neither split nor copied.
    std::string content;
};

// A picture in pixels from its top left corner: filled boxes, then lines, then texts,
// each drawn in that order.
struct Drawing {
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
        Rgb fill;
    };
    struct Line {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Rgb colour{0, 0, 0};
    };
    // A text in the fixed-width font, its baseline at y.
    struct Label {
        int x = 0, y = 0;
        std::string text;  // UTF-8
        int pixelSize = 12;
        Rgb colour{0, 0, 0};
    };
    int width = 0, height = 0;
    Rgb background;
    std::vector<Box> boxes;
    std::vector<Line> lines;
    std::vector<Label> labels;
};

// A drawing shown in a window's area, scrolled both ways when it is larger than the area.
struct PictureView {
    int x = 0, y = 0, width = 0, height = 0;
    Drawing drawing;
};

enum class WindowKind { FatalError, PioCheck, DebugLog };

// A read-only report window: a title, an inner size, centred on the primary display.
struct ReportWindow {
    WindowKind kind = WindowKind::FatalError;
    std::string title;
    int width = 0, height = 0;
    std::vector<TextView> views;
    // The errors the report concerns as compilers give them, "FILE:LINE: error: MESSAGE"
    // lines each ended by "\n", for editors: only the console shows them.
    std::string diagnostics;
    std::optional<PictureView> picture;  // below the views; the console leaves it out
    // What to do, "\n" after each line, which the console adds after the report; a window
    // shows the report's own text alone.
    std::string consoleHint;
};

struct DisplaySize {
    int width = 0, height = 0;
};

// A way of showing reports: windows on a display, or the console. Each call tells
// whether it could do what was asked, so that the run can fall back on the console.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    // Shows the window and returns when the user closes it; false when it could not be
    // created at all.
    virtual bool showReportWindow(const ReportWindow& window) = 0;
    // Shows the message box and returns when it is closed; false when it could not be shown.
    virtual bool showInformation(const std::string& title, const std::string& text) = 0;
    // None without a display.
    virtual std::optional<DisplaySize> primaryDisplaySize() = 0;
    // Shows lines for editors ("FILE:LINE: warning: ...") that no report carries; false
    // where there is nowhere to show them, as in a window.
    virtual bool showDiagnostics(const std::string& lines) {
        (void)lines;
        return false;
    }
};

struct DesktopWindow {
    std::uint64_t id = 0;
    std::string title;
    bool visible = false;
};

// Key codes below 0x100 are Windows virtual-key codes; the layout lookup may return a
// code of 0x100 or above that only the same backend's keyEvent understands.
struct KeyStroke {
    int keyCode = 0;
    int shiftState = 0;  // 1 Shift, 2 Control, 4 Alt, as combined flags
};

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual std::vector<DesktopWindow> topLevelWindows() = 0;  // in enumeration order
    virtual void bringToForeground(std::uint64_t window) = 0;
    virtual void keyEvent(int keyCode, bool down) = 0;
    virtual std::optional<KeyStroke> keyForCharacter(char32_t character) = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void pause(int milliseconds) = 0;
};

struct Platform {
    FileSystem& files;
    Processes& processes;
    UserInterface& ui;       // where reports are shown
    UserInterface& console;  // where they go when ui cannot show them
    Desktop& desktop;
};

}  // namespace corvane
