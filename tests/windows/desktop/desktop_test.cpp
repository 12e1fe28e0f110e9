// Desktop tests of the Windows build: the real corvane.exe with its report windows, its
// information box and its key delivery, beside a stand-in interpreter window that
// records what it receives. run_desktop_tests.sh runs them under Wine on a private
// Xvfb server and names the programs in CORVANE_EXE and STANDIN_EXE.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/win32/win32_text.h"
#include "e2e/texts.h"
#include "support/polling.h"

namespace corvane::windows_desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::readBytes;
using e2e::writeBytes;

constexpr auto patience = 30s;  // the longest any one wait may take: Wine under Xvfb is slow
constexpr auto settling = 5s;   // for a window to be drawn after it appears
constexpr int standInSeconds = 120;  // a stand-in left behind ends by itself
// The status given to a child that is killed. Callers of finish() don't see it, since a timeout is
// reported there as -1.
constexpr UINT killedStatus = 255;

// Polls until ready() holds; false when the limit is reached.
template <class Ready>
bool waitUntil(Ready ready, std::chrono::milliseconds limit = patience) {
    return test::pollUntil(ready, limit);
}

// An unset variable gives an empty path, for which fs::exists() is false.
fs::path programNamed(const wchar_t* variable) {
    const wchar_t* path = _wgetenv(variable);
    return path != nullptr ? fs::path(path) : fs::path();
}

// The arguments here are paths and words without quotes. corvane.exe takes a backslash
// before a closing quote as it stands, and the stand-in is given none.
std::wstring quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// A child process with its standard output and error in files; killed when it is
// dropped still running.
class Process {
public:
    Process(const fs::path& program, const std::vector<std::wstring>& args, const fs::path& folder,
            const fs::path& outputs) {
        // The suffix is added to the whole name, so outputs "interpreter.log" gives
        // "interpreter.log.out" and leaves the log itself alone.
        out = outputs.wstring() + L".out";
        err = outputs.wstring() + L".err";
        // The TRUE makes the two file handles inheritable. Together with the TRUE passed to
        // CreateProcessW it lets the child write to them; without either one its output would be
        // lost.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE outFile = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     CREATE_ALWAYS, 0, nullptr);
        HANDLE errFile = CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = outFile;
        startup.hStdError = errFile;
        std::wstring line = quoted(program.wstring());
        for (const std::wstring& arg : args) line += L" " + quoted(arg);
        PROCESS_INFORMATION started{};
        // CreateProcessW may write into its command line, hence the modifiable buffer from
        // line.data(). The program's path is given twice: as the file to start and as the child's
        // first argument.
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                           &started)) {
            // The thread handle has no further use, while the process handle is kept for waiting,
            // killing and reading the status.
            CloseHandle(started.hThread);
            process_ = started.hProcess;
            id = started.dwProcessId;
        }
        // The child holds its own inherited copies by now, so these are closed whether or not it
        // started.
        CloseHandle(outFile);
        CloseHandle(errFile);
    }
    // TerminateProcess only requests the end, so the wait after it is needed: until the child is
    // really gone, its program and output files stay in use and the sandbox folder could not be
    // removed.
    ~Process() {
        if (process_ == nullptr) return;
        if (running()) {
            TerminateProcess(process_, killedStatus);
            WaitForSingleObject(process_, INFINITE);
        }
        CloseHandle(process_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return process_ != nullptr; }
    // A wait of zero returns at once: WAIT_TIMEOUT means that the process has not ended yet.
    bool running() const { return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

    // The exit status; -1 when the process did not end in time and was killed.
    int finish(std::chrono::milliseconds limit = patience) {
        // A program that never started gives -1 too, so a test that expects a real status fails.
        if (process_ == nullptr) return -1;
        if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) == WAIT_TIMEOUT) {
            TerminateProcess(process_, killedStatus);
            WaitForSingleObject(process_, INFINITE);
            return -1;
        }
        DWORD status = 0;
        GetExitCodeProcess(process_, &status);
        return static_cast<int>(status);
    }

    // Stays 0 when the program did not start. findWindow() compares it with the process that owns
    // each window.
    DWORD id = 0;
    fs::path out, err;

private:
    HANDLE process_ = nullptr;
};

// A temporary folder with a host folder (portable.inf, DATA\ and the Tiller.exe and
// Halyard.exe that a run requires) and a source folder.
class Sandbox {
public:
    Sandbox() {
        // create_directory() returns false when the folder already exists, and then the next
        // number is tried: with process 412, "corvane-desktop-412-0", then
        // "corvane-desktop-412-1". Any other failure throws and so ends the loop.
        for (unsigned attempt = 0;; ++attempt) {
            root = fs::temp_directory_path() /
                   ("corvane-desktop-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt));
            if (fs::create_directory(root)) break;
        }
        host = root / "host";
        src = root / "src";
        fs::create_directories(host / "DATA");
        fs::create_directories(src);
        writeBytes(host / "portable.inf", "");
        for (const char* target : {"Tiller.exe", "Halyard.exe"}) fs::copy_file(programNamed(L"STANDIN_EXE"), host / target);
    }
    ~Sandbox() {
        // With an error code remove_all() doesn't throw, which a destructor must not let happen. A
        // folder that can't be removed is left behind.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    fs::path root, host, src;
};

// A colour with parts from 0 to 255. The comparison serves EXPECT_EQ and the polling, and the
// stream operator below makes a failed check print readable numbers.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }

// What matchWindow() looks for and what it finds: the caller fills in the process and title, and
// found stays null until a window matches.
struct WindowQuery {
    DWORD process = 0;
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM query) {
    auto& wanted = *reinterpret_cast<WindowQuery*>(query);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Holds 1024 characters and the terminating zero; a longer title is cut and so can't match.
    // For a window of another process GetWindowTextW reads the stored title without sending it a
    // message, so a busy program doesn't block the search.
    wchar_t title[1025] = {};
    GetWindowTextW(window, title, 1025);
    if (process == wanted.process && IsWindowVisible(window) && wanted.title == title) wanted.found = window;
    // FALSE ends the enumeration, so the first match is kept. As EnumWindows starts at the top of
    // the Z order, that is the uppermost one.
    return wanted.found == nullptr;
}

// A visible top-level window of the process with exactly that title.
HWND findWindow(DWORD process, const std::string& title) {
    WindowQuery query{process, widened(title)};
    // EnumWindows calls back before it returns, so the query can live on the stack. Its own result
    // is ignored, because it is also zero when the callback stops the search.
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

HWND waitForWindow(const Process& owner, const std::string& title) {
    HWND window = nullptr;
    // A timeout is recorded as a failure but doesn't end the test. The null handle is still
    // returned, so callers check it with ASSERT_NE before they use the window.
    EXPECT_TRUE(waitUntil([&] { return (window = findWindow(owner.id, title)) != nullptr; }))
        << "no window titled \"" << title << "\"";
    return window;
}

Size clientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// The frame's distances to the work area's edges: equal left and right, top and bottom.
void expectCentred(HWND window) {
    RECT frame{}, work{};
    GetWindowRect(window, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // One pixel is allowed for an odd remainder: a frame 627 wide in a work area 1280 wide leaves
    // 653, which splits into 326 and 327.
    EXPECT_NEAR(frame.left - work.left, work.right - frame.right, 1);
    EXPECT_NEAR(frame.top - work.top, work.bottom - frame.bottom, 1);
}

Size screenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// A point of the window's inner area as the screen shows it.
Rgb pixelAt(HWND window, int x, int y) {
    // The colour is read from the screen and not from the window, so it shows what a user would
    // see, including anything that lies on top of the window.
    POINT point{x, y};
    ClientToScreen(window, &point);
    HDC screen = GetDC(nullptr);
    COLORREF pixel = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
}

// The window is drawn a moment after it appears.
Rgb settledPixel(HWND window, int x, int y, const Rgb& expected) {
    Rgb seen;
    // The result of the wait is not needed: on a timeout seen holds the last colour read, and the
    // caller's EXPECT_EQ prints it.
    waitUntil([&] { return (seen = pixelAt(window, x, y)) == expected; }, settling);
    return seen;
}

// What the close box sends.
void closeWindow(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

// The last argument of a key message holds the repeat count in its low bits and the scan code from
// bit 16. A release also sets bit 30, the key was down before, and bit 31, it is going up:
// 0x00010001 for the press, 0xC0010001 for the release.
BOOL CALLBACK pressEscape(HWND child, LPARAM) {
    constexpr LPARAM escapeScanCode = 0x01 << 16;
    PostMessageW(child, WM_KEYDOWN, VK_ESCAPE, escapeScanCode | 1);
    PostMessageW(child, WM_KEYUP, VK_ESCAPE, escapeScanCode | 1 | (1LL << 30) | (1LL << 31));
    return TRUE;
}

// Escape pressed in each of the window's views.
void pressEscapeInViews(HWND window) { EnumChildWindows(window, pressEscape, 0); }

std::optional<std::string> clipboardText() {
    // Only one window can have the clipboard open at a time, so opening is retried while another
    // program holds it.
    if (!waitUntil([] { return OpenClipboard(nullptr) != 0; }, settling)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The text is copied before unlocking, because the memory belongs to the clipboard.
            // Without text in this format the result stays empty and equals no string.
            text = narrowed(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The virtual-key codes that a "down XX" / "up XX" key record leaves held at its end.
std::vector<std::string> keysLeftDown(const std::string& record) {
    // The last direction seen for a code wins: "down 11, down 56, up 56" leaves 11 held, and a
    // further "up 11" leaves nothing.
    std::map<std::string, bool> down;
    std::istringstream lines(record);
    std::string direction, code;
    while (lines >> direction >> code) down[code] = direction == "down";
    std::vector<std::string> held;
    for (const auto& [key, isDown] : down)
        if (isDown) held.push_back(key);
    return held;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(programNamed(L"CORVANE_EXE"))) << "CORVANE_EXE names no program";
        ASSERT_TRUE(fs::exists(programNamed(L"STANDIN_EXE"))) << "STANDIN_EXE names no program";
        // A null value removes the variable. The children inherit this process's environment, so
        // it has to happen before they start.
        SetEnvironmentVariableW(L"CORVANE_UI", nullptr);  // the windows, not the console
    }

    std::unique_ptr<Process> startCorvane(const std::vector<std::wstring>& args) {
        auto corvane = std::make_unique<Process>(programNamed(L"CORVANE_EXE"), args, sandbox.root, sandbox.root / "corvane");
        EXPECT_TRUE(corvane->started());
        return corvane;
    }
    std::unique_ptr<Process> startCorvane(const std::string& source, const std::wstring& mode) {
        // The host folder is passed with a trailing backslash, which then stands right before the
        // closing quote that quoted() adds.
        return startCorvane({(sandbox.src / source).wstring(), sandbox.host.wstring() + L"\\", mode});
    }

    // A stand-in interpreter window, shown once this returns.
    std::unique_ptr<Process> startStandIn(const std::string& title, const fs::path& log) {
        // The log's path also names the output files, so LOG.out and LOG.err lie beside LOG.keys
        // and LOG.pasted.
        auto standIn = std::make_unique<Process>(programNamed(L"STANDIN_EXE"),
                                                 std::vector<std::wstring>{widened(title), log.wstring(),
                                                                           std::to_wstring(standInSeconds)},
                                                 sandbox.root, log);
        EXPECT_TRUE(waitUntil([&] { return fs::exists(log); })) << "the stand-in window did not appear";
        return standIn;
    }

    // A member of the fixture outlives the processes, which are locals of the test bodies. They
    // are therefore stopped before the folder is removed.
    Sandbox sandbox;
};

TEST_F(Desktop, TheFatalWindowShowsTheReportAndEndsTheRunOnlyWhenClosed) {
    // Two arguments, where the other tests pass three, bring up the fatal report.
    auto corvane = startCorvane({L"only", L"two"});

    HWND fatal = waitForWindow(*corvane, "Corvane Fatal Error !!! ");
    ASSERT_NE(fatal, nullptr);
    EXPECT_EQ(clientSize(fatal), (Size{620, 720}));
    expectCentred(fatal);
    EXPECT_EQ(settledPixel(fatal, 300, 690, {255, 255, 0}), (Rgb{255, 255, 0})) << "the yellow report view";
    pressEscapeInViews(fatal);
    // This wait is meant to run out, so a passing test spends the full second here.
    EXPECT_FALSE(waitUntil([&] { return !corvane->running(); }, 1s)) << "Escape closed the window";
    closeWindow(fatal);
    EXPECT_EQ(corvane->finish(), 1);
    EXPECT_EQ(readBytes(corvane->err), "") << "the report went to the console as well";
}

// One line of a PIO program with the banner colour and exit status that its check must lead to.
struct PioCheckCase {
    const char* name;
    const char* pioLine;
    Rgb banner;
    int status;
};

class PioCheck : public Desktop, public ::testing::WithParamInterface<PioCheckCase> {};

TEST_P(PioCheck, TheCheckWindowThenTheDebugLogWindow) {
    const PioCheckCase& c = GetParam();
    writeBytes(sandbox.src / "pio.bas",
               std::string("#DEBUG\r\n#PIOSTART\r\n.program blink\r\n") + c.pioLine + "\r\n#PIOEND\r\nprint 1\r\n");
    auto corvane = startCorvane("pio.bas", L"PIOCHECK");

    HWND check = waitForWindow(*corvane, "PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***");
    ASSERT_NE(check, nullptr);
    // The width is capped at 1024 and the height leaves 120 pixels of the screen free: 1024x904 on
    // a 1280x1024 screen, 800x480 on one of 800x600.
    const Size size{std::min(screenSize().width, 1024), screenSize().height - 120};
    EXPECT_EQ(clientSize(check), size);
    expectCentred(check);
    EXPECT_EQ(settledPixel(check, size.width - 24, 14, c.banner), c.banner) << "banner";
    EXPECT_EQ(settledPixel(check, size.width - 60, size.height - 60, {255, 255, 207}), (Rgb{255, 255, 207}))
        << "report view";
    closeWindow(check);

    HWND log = waitForWindow(*corvane, "Corvane Debug Log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(clientSize(log), (Size{1000, 768}));
    expectCentred(log);
    // Closing the check window must not end the run, which goes on until the log window is closed
    // as well.
    EXPECT_TRUE(corvane->running());
    closeWindow(log);
    EXPECT_EQ(corvane->finish(), c.status);
    EXPECT_EQ(readBytes(corvane->err), "");
}

// The first line is a valid instruction and gives a green banner and status 0. The second jumps to
// a label that the program doesn't define and gives a red one and status 2.
INSTANTIATE_TEST_SUITE_P(Banners, PioCheck,
                         ::testing::Values(PioCheckCase{"NoErrors", "set pins, 1", {0, 255, 0}, 0},
                                           PioCheckCase{"Errors", "jmp nowhere", {227, 127, 127}, 2}),
                         [](const ::testing::TestParamInfo<PioCheckCase>& c) { return std::string(c.param.name); });

// The record of a complete delivery of my_prog.bas, ending in the given key.
std::string deliveredRecord(const std::string& lastKey) {
    return "<Ctrl+C>cls<Return>autosave \"my_prog\"<Return><Ctrl+V><Pasted>" + lastKey;
}

std::string recordWhenComplete(const fs::path& log, const std::string& lastKey) {
    waitUntil([&] { return readBytes(log).ends_with(lastKey); }, settling);
    return readBytes(log);
}

class InterpreterDelivery : public Desktop, public ::testing::WithParamInterface<bool> {};

TEST_P(InterpreterDelivery, TypesThePasteAndLeavesItOnTheClipboardAfterTheRun) {
    const bool autorun = GetParam();
    const std::string lastKey = autorun ? "<F2>" : "<F1>";
    // The accented letter tests the encoding on the whole way, from the source file through the
    // clipboard's UTF-16 and back to bytes.
    writeBytes(sandbox.src / "my_prog.bas", std::string("'target winbasic\\") + (autorun ? " autorun" : "") +
                                                "\r\nprint \"h\u00e9llo\" ' greeting\r\n");
    fs::path log = sandbox.root / "interpreter.log";
    // The window has to be there before the run starts, as a run that finds none shows the
    // information box and waits.
    auto interpreter = startStandIn("WinBasic - stand-in", log);

    auto corvane = startCorvane("my_prog.bas", L"Tiller");
    EXPECT_EQ(corvane->finish(), 0);

    EXPECT_EQ(recordWhenComplete(log, lastKey), deliveredRecord(lastKey));
    // A key still held, such as Ctrl, would change the meaning of whatever is typed next.
    EXPECT_EQ(keysLeftDown(readBytes(log.wstring() + L".keys")), std::vector<std::string>{});
    std::string output = readBytes(sandbox.src / "my_prog_x.bas");
    // Makes sure that the letter reached the output file; the comparisons below only show that the
    // copies agree with that file.
    ASSERT_NE(output.find("h\u00e9llo"), std::string::npos);
    EXPECT_EQ(readBytes(log.wstring() + L".pasted"), output);
    // The process that filled the clipboard has ended by now, so the text must not depend on it.
    EXPECT_EQ(clipboardText(), output) << "the clipboard did not keep the program after the run";
    EXPECT_EQ(readBytes(corvane->err), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, InterpreterDelivery, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) { return std::string(c.param ? "Autorun" : "Plain"); });

// EnumWindows goes from the top of the Z order down, and the last window found gets
// the keys.
TEST_F(Desktop, TheLastEnumeratedOfTwoInterpreterWindowsGetsTheKeys) {
    writeBytes(sandbox.src / "my_prog.bas", "'target winbasic\\\r\nprint 1\r\n");
    fs::path first = sandbox.root / "first.log", second = sandbox.root / "second.log";
    auto older = startStandIn("WinBasic one", first);
    auto newer = startStandIn("WinBasic two", second);
    HWND raised = findWindow(older->id, "WinBasic one");
    ASSERT_NE(raised, nullptr);
    // Puts "WinBasic one" above "WinBasic two", so the second window is the last one enumerated.
    // The flags keep its place and size, and the zeros are ignored.
    SetWindowPos(raised, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    // The temporary process object lives until the end of the statement, so finish() can wait on
    // it.
    EXPECT_EQ(startCorvane("my_prog.bas", L"Tiller")->finish(), 0);

    EXPECT_EQ(recordWhenComplete(second, "<F1>"), deliveredRecord("<F1>"));
    EXPECT_EQ(readBytes(first), "");
}

TEST_F(Desktop, WithoutAnInterpreterWindowTheInformationBoxWaitsToBeDismissed) {
    writeBytes(sandbox.src / "my_prog.bas", "'target winbasic\\\r\nprint 1\r\n");
    auto corvane = startCorvane("my_prog.bas", L"Tiller");

    HWND box = waitForWindow(*corvane, "Information");
    ASSERT_NE(box, nullptr);
    // The box's message is the text of a child window, so it is searched for by its exact wording
    // with any window class.
    EXPECT_NE(FindWindowExW(box, nullptr, nullptr, L"WinBasic window not found. Please open WinBasic and retry."),
              nullptr);
    EXPECT_TRUE(corvane->running());
    closeWindow(box);
    // A missing interpreter is no failure of the run: the status is 0 and the translated program
    // has been written.
    EXPECT_EQ(corvane->finish(), 0);
    EXPECT_TRUE(fs::exists(sandbox.src / "my_prog_x.bas"));
    EXPECT_EQ(readBytes(corvane->err), "");
}

}  // namespace
}  // namespace corvane::windows_desktop
