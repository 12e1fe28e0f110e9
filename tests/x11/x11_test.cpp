// Desktop tests: the real binary with its windows and its key delivery on an Xvfb
// server that each test starts for itself (1920 x 1080), beside a stand-in interpreter
// window that records what it receives.
// GoogleTest comes first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <optional>

#include "e2e/sandbox.h"
#include "support/polling.h"
#include "x11/x_requests.h"

namespace corvane::x11 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto patience = 15s;  // the longest any one wait may take

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

// Uses the X notation, size before position: {650, 180, 620, 720} prints as 620x720+650+180.
std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Polls until ready() holds; false when patience runs out.
template <class Ready>
bool waitUntil(Ready ready, std::chrono::milliseconds limit = patience) {
    return test::pollUntil(ready, limit);
}

// Walks the entries between colons. For "/usr/bin:/bin" the first entry ends at 8 and the second
// starts at 9; there find gives npos, min turns it into the length 13, and start becomes 14, which
// ends the loop. An empty entry yields the bare name, looked up in the current folder.
std::optional<std::string> programOnPath(const std::string& name) {
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = std::min(path.find(':', start), path.size());
        fs::path candidate = fs::path(path.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// A child process with its standard output and error in files.
class Process {
public:
    // The two files take the outputs path plus a suffix, so a log path can be passed as it is: for
    // interpreter.log they are interpreter.log.out and interpreter.log.err, beside the log itself.
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& environment, const fs::path& folder, const fs::path& outputs) {
        out = outputs.string() + ".out";
        err = outputs.string() + ".err";
        pid_ = e2e::spawnProgram(program, args, environment, folder, out, err);
    }
    // Leaves no child behind when a test ends early. SIGKILL cannot be caught, so the loop lasts
    // just until running() has collected the child.
    ~Process() {
        if (!running()) return;
        kill(pid_, SIGKILL);
        while (running()) std::this_thread::sleep_for(1ms);
    }
    // A copy would kill and wait for the same child a second time.
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Also collects the child: the first successful waitpid fills status_, and from then on
    // waitpid is not called again, as the system may have given the number to another process. A
    // child ended by a signal counts as -1, and one that was never started as not running.
    bool running() {
        if (pid_ > 0 && !status_ && waitpid(pid_, &rawStatus_, WNOHANG) == pid_)
            status_ = WIFEXITED(rawStatus_) ? WEXITSTATUS(rawStatus_) : -1;
        return pid_ > 0 && !status_;
    }

    // The exit status; -1 when the process was killed, or did not end in time and was
    // killed then.
    int finish(std::chrono::milliseconds limit = patience) {
        // The second wait collects the child after the kill. When the status is already known both
        // waits return at once, so finish() may be called again and gives the same result.
        if (!waitUntil([&] { return !running(); }, limit)) kill(pid_, SIGKILL);
        waitUntil([&] { return !running(); });
        return status_.value_or(-1);
    }

    // SIGTERM lets Xvfb remove its lock file and socket; SIGKILL follows from finish() only when
    // the process has not ended within the patience.
    void terminate() {
        if (running()) kill(pid_, SIGTERM);
        finish();
    }

    fs::path out, err;

private:
    pid_t pid_ = -1;
    int rawStatus_ = 0;
    std::optional<int> status_;
};

// Xvfb on a free display number, which it reports through -displayfd. With a cookie
// file, a client without the cookie is refused.
class XServer {
public:
    XServer(const fs::path& outputs, const std::string& cookieFile = {}) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        // The server inherits the writing end of the pipe and is told its number as text. -noreset
        // keeps it from resetting when its last client disconnects.
        std::vector<std::string> args{"-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1920x1080x24",
                                      "-nolisten", "tcp", "-noreset"};
        if (!cookieFile.empty()) args.insert(args.end(), {"-auth", cookieFile});
        std::map<std::string, std::string> environment{{"PATH", "/usr/bin:/bin"}};
        // Needs Xvfb on the PATH, since the result is dereferenced unchecked; Desktop::SetUp skips
        // the test before it gets here otherwise.
        process_.emplace(*programOnPath("Xvfb"), args, environment, "/", outputs);
        // With the parent's writing end closed, a server that dies early gives an end of file.
        // Left open, it would make the loop below wait out the whole patience.
        close(pipeEnds[1]);
        std::string number;
        pollfd reply{pipeEnds[0], POLLIN, 0};
        char c = 0;
        // Reads up to the newline, so "99\n" becomes ":99". The patience applies to each byte, and
        // a timeout or an end of file before the first digit leaves name empty.
        while (poll(&reply, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) > 0 &&
               read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(pipeEnds[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~XServer() {
        if (process_) process_->terminate();
    }

    std::string name;  // empty when the server did not start

private:
    std::optional<Process> process_;
};

// The 16-byte MIT-MAGIC-COOKIE-1 entry of an authority file, for any display.
void writeCookieFile(const fs::path& path) {
    // Puts a two-byte length, high byte first, before the field: the 18 characters of the protocol
    // name get 0x00 0x12. The braces build the string from a list of characters, so the zero byte
    // is kept.
    auto counted = [](const std::string& field) {
        return std::string{static_cast<char>(field.size() >> 8), static_cast<char>(field.size() & 0xFF)} + field;
    };
    std::string bytes = "\xFF\xFF" + counted("") + counted("") + counted("MIT-MAGIC-COOKIE-1") +
                        counted("0123456789abcdef");
    e2e::writeBytes(path, bytes);
}

// A window closed by the run may vanish between two requests of a test.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// Gives each test its own sandbox, server and connection. The test looks at windows through
// display, while the programs it starts find the same server through sandbox.environment.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns with server empty and display null, and TearDown still runs, hence its
        // check for null.
        if (!programOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        server.emplace(sandbox.root / "scratch" / "xvfb");
        ASSERT_FALSE(server->name.empty()) << "Xvfb did not start";
        display = XOpenDisplay(server->name.c_str());
        ASSERT_NE(display, nullptr);
        // Xlib's default handler ends the process on a protocol error, which would take the whole
        // test program down with it.
        XSetErrorHandler(ignoreError);
        // Changes just the environment handed to the started programs, so it has to happen before
        // the first of them is started.
        sandbox.environment.erase("CORVANE_UI");
        sandbox.environment["DISPLAY"] = server->name;
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }

    std::unique_ptr<Process> startCorvane(const std::vector<std::string>& args) {
        return std::make_unique<Process>(CORVANE_BINARY, args, sandbox.environment, sandbox.root,
                                         sandbox.root / "scratch" / "corvane");
    }
    // Builds the three parameters of a normal run: the source's path, the host folder with a slash
    // at its end, and the mode.
    std::unique_ptr<Process> startCorvane(const std::string& source, const std::string& mode) {
        return startCorvane({(sandbox.src / source).string(), sandbox.host.string() + "/", mode});
    }

    // A stand-in interpreter window, mapped once this returns.
    std::unique_ptr<Process> startStandIn(const std::string& title, const fs::path& log) {
        auto standIn = std::make_unique<Process>(STANDIN_BINARY, std::vector<std::string>{title, log.string()},
                                                 sandbox.environment, sandbox.root, log);
        EXPECT_TRUE(waitUntil([&] { return fs::exists(log); })) << "the stand-in window did not appear";
        return standIn;
    }

    // Gives an empty title for a window that has none or has vanished. Xlib allocates the name, so
    // it is copied before being freed.
    std::string titleOf(Window window) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) title = name;
        if (name != nullptr) XFree(name);
        return title;
    }

    // XQueryTree lists the root's children from the bottom of the stack to the top, and a later
    // match replaces an earlier one, so the topmost visible window with the title is returned. If
    // the query fails, count stays 0 and nothing is found.
    std::optional<Window> findWindow(const std::string& title) {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        std::optional<Window> found;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && titleOf(children[i]) == title)
                found = children[i];
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    // A missing window is a non-fatal failure: the test goes on with None, and its later finish()
    // still ends the program.
    Window waitForWindow(const std::string& title) {
        std::optional<Window> window;
        EXPECT_TRUE(waitUntil([&] { return (window = findWindow(title)).has_value(); }))
            << "no window titled \"" << title << "\"";
        return window.value_or(None);
    }

    // The inner area, on the root window.
    Geometry geometryOf(Window window) {
        // Starts as zeros, so a window that has vanished gives an empty geometry. The attributes'
        // own x and y are relative to the parent and leave the border out of account, which is why
        // the inner corner (0, 0) is translated instead.
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    Rgb pixelAt(Window window, int x, int y) { return test::windowPixel<Rgb>(display, window, x, y); }

    // The window is drawn a moment after it is mapped.
    Rgb settledPixel(Window window, int x, int y, const Rgb& expected) {
        // Hands back the last colour seen, not whether it matched, so that the caller's EXPECT_EQ
        // can print what was there.
        Rgb seen;
        waitUntil([&] { return (seen = pixelAt(window, x, y)) == expected; }, 5s);
        return seen;
    }

    void closeWindow(Window window) { test::sendClose(display, window); }

    // Plays the part of a pasting client with a window of its own. Gives nullopt when no answer
    // comes within 5 seconds, when the request is refused, or when the data is not UTF8_STRING; an
    // empty clipboard text is an empty string instead.
    std::optional<std::string> clipboardText() {
        Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        Atom property = XInternAtom(display, "TEST_CLIPBOARD", False);
        Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        // SelectionNotify reaches the requestor without any XSelectInput. If nobody owns the
        // CLIPBOARD, the server itself answers with the property None.
        XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), utf8, property, requestor, CurrentTime);
        XFlush(display);
        XEvent event{};
        bool answered = waitUntil([&] { return XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event); }, 5s);
        std::optional<std::string> text;
        if (answered && event.xselection.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            // On a different type XGetWindowProperty still returns Success but delivers no data,
            // so the type has to be compared as well.
            if (XGetWindowProperty(display, requestor, property, 0, 0x1FFFFFFF, True, utf8, &type, &format, &count,
                                   &remaining, &data) == Success &&
                type == utf8)
                text.emplace(reinterpret_cast<char*>(data), count);
            if (data != nullptr) XFree(data);
        }
        XDestroyWindow(display, requestor);
        return text;
    }

    // Members are destroyed in reverse order: the server, which has its output files in the
    // sandbox, is stopped before the sandbox goes. The connection has been closed in TearDown by
    // then.
    e2e::Sandbox sandbox;
    std::optional<XServer> server;
    Display* display = nullptr;
};

// The record of a complete delivery of my_prog.bas, ending in the given key.
std::string deliveredRecord(const std::string& lastKey) {
    return "<Ctrl+C>cls<Return>autosave \"my_prog\"<Return><Ctrl+V><Pasted>" + lastKey;
}

std::string recordWhenComplete(const fs::path& log, const std::string& lastKey) {
    waitUntil([&] { return e2e::readBytes(log).ends_with(lastKey); }, 5s);
    return e2e::readBytes(log);
}

// The clipboard outlives the run through a clipboard manager when one runs, else
// through a process of the run's own.
struct DeliveryCase {
    const char* name;
    bool autorun;
    bool clipboardManager;
};

std::ostream& operator<<(std::ostream& out, const DeliveryCase& c) { return out << c.name; }

class InterpreterDelivery : public Desktop, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(InterpreterDelivery, TypesThePasteAndLeavesItOnTheClipboardAfterTheRun) {
    const DeliveryCase& c = GetParam();
    std::string lastKey = c.autorun ? "<F2>" : "<F1>";
    // The autorun word on the target line is what changes the last key from <F1> to <F2>. The
    // accented letter puts a non-ASCII character through the clipboard.
    e2e::writeBytes(sandbox.src / "my_prog.bas", std::string("'target winbasic\\") + (c.autorun ? " autorun" : "") +
                                                     "\r\nprint \"h\u00e9llo\" ' greeting\r\n");
    fs::path managerLog = sandbox.root / "manager.log";
    std::unique_ptr<Process> manager;
    if (c.clipboardManager) {
        manager = std::make_unique<Process>(MANAGER_BINARY, std::vector<std::string>{managerLog.string()},
                                            sandbox.environment, sandbox.root, managerLog);
        // The manager creates its log after it has gained CLIPBOARD_MANAGER, so the run cannot
        // start too early to find it.
        ASSERT_TRUE(waitUntil([&] { return fs::exists(managerLog); })) << "the clipboard manager did not start";
    }
    fs::path log = sandbox.root / "interpreter.log";
    auto interpreter = startStandIn("WinBasic - stand-in", log);

    // The run has ended and been collected when this statement is over, so the clipboard read
    // further down comes from something that outlives it.
    EXPECT_EQ(startCorvane("my_prog.bas", "Tiller")->finish(), 0);

    EXPECT_EQ(recordWhenComplete(log, lastKey), deliveredRecord(lastKey));
    std::string output = e2e::readBytes(sandbox.src / "my_prog_x.bas");
    // Without this, an empty output would match an empty paste and the comparisons would prove
    // nothing.
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(e2e::readBytes(log.string() + ".pasted"), output);
    EXPECT_EQ(clipboardText(), output) << "the clipboard did not keep the program after the run";
    if (c.clipboardManager) {
        // The whole file is compared, so a second save would fail the test too.
        EXPECT_EQ(e2e::readBytes(managerLog), "saved");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterpreterDelivery,
                         ::testing::Values(DeliveryCase{"Plain", false, false},
                                           DeliveryCase{"Autorun", true, false},
                                           DeliveryCase{"WithClipboardManager", false, true}),
                         e2e::caseName);

TEST_F(Desktop, TheLastEnumeratedOfTwoInterpreterWindowsGetsTheKeys) {
    e2e::writeBytes(sandbox.src / "my_prog.bas", "'target winbasic\\\r\nprint 1\r\n");
    fs::path first = sandbox.root / "first.log", second = sandbox.root / "second.log";
    auto older = startStandIn("WinBasic one", first);
    auto newer = startStandIn("WinBasic two", second);
    // Raised, the older window comes last in the stacking order: the order of
    // enumeration, not of creation, decides.
    XRaiseWindow(display, *findWindow("WinBasic one"));
    // Waits until the server has handled the raise, so that the run meets the new stacking order.
    XSync(display, False);

    EXPECT_EQ(startCorvane("my_prog.bas", "Tiller")->finish(), 0);

    EXPECT_EQ(recordWhenComplete(first, "<F1>"), deliveredRecord("<F1>"));
    EXPECT_EQ(e2e::readBytes(second), "");
}

TEST_F(Desktop, WithoutAnInterpreterWindowTheInformationBoxWaitsToBeDismissed) {
    e2e::writeBytes(sandbox.src / "my_prog.bas", "'target winbasic\\\r\nprint 1\r\n");
    auto corvane = startCorvane("my_prog.bas", "Tiller");

    Window box = waitForWindow("Information");
    // Shows that the run is held up by the box: it must be alive before the close and end with 0
    // after it.
    EXPECT_TRUE(corvane->running());
    closeWindow(box);
    EXPECT_EQ(corvane->finish(), 0);
    EXPECT_TRUE(fs::exists(sandbox.src / "my_prog_x.bas"));
    EXPECT_EQ(e2e::readBytes(corvane->err), "");
}

TEST_F(Desktop, TheFatalWindowEndsTheRunWhenClosed) {
    // Two parameters where three are expected bring up the fatal report.
    auto corvane = startCorvane({"only", "two"});

    Window fatal = waitForWindow("Corvane Fatal Error !!! ");
    // Centred on the 1920 x 1080 screen: (1920 - 620) / 2 = 650 and (1080 - 720) / 2 = 180.
    EXPECT_EQ(geometryOf(fatal), (Geometry{650, 180, 620, 720}));
    EXPECT_EQ(settledPixel(fatal, 300, 690, {255, 255, 0}), (Rgb{255, 255, 0}));
    EXPECT_TRUE(corvane->running());
    closeWindow(fatal);
    EXPECT_EQ(corvane->finish(), 1);
    // The counterpart of ConsoleFallback, where the same parameters put the report on standard
    // error because no window can be made.
    EXPECT_EQ(e2e::readBytes(corvane->err), "") << "the report went to the console as well";
}

// pioLine is the one line of the PIO program that differs; the banner's colour and the exit status
// both follow from it.
struct PioCheckCase {
    const char* name;
    const char* pioLine;
    Rgb banner;
    int status;
};

std::ostream& operator<<(std::ostream& out, const PioCheckCase& c) { return out << c.name; }

class PioCheck : public Desktop, public ::testing::WithParamInterface<PioCheckCase> {};

TEST_P(PioCheck, TheCheckWindowThenTheDebugLogWindow) {
    const PioCheckCase& c = GetParam();
    // The source has a #DEBUG line and a second window is expected after the check; sim.bas below
    // has none, and there the run ends with the check window.
    e2e::writeBytes(sandbox.src / "pio.bas", std::string("#DEBUG\r\n#PIOSTART\r\n.program blink\r\n") + c.pioLine +
                                                 "\r\n#PIOEND\r\nprint 1\r\n");
    auto corvane = startCorvane("pio.bas", "PIOCHECK");

    Window check = waitForWindow("PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***");
    // Centred as well: (1920 - 1024) / 2 = 448 and (1080 - 960) / 2 = 60. The log window's 460 and
    // 156 come about the same way from 1000 x 768.
    EXPECT_EQ(geometryOf(check), (Geometry{448, 60, 1024, 960}));
    EXPECT_EQ(settledPixel(check, 1000, 14, c.banner), c.banner) << "banner";
    EXPECT_EQ(settledPixel(check, 1000, 900, {255, 255, 207}), (Rgb{255, 255, 207})) << "report view";
    closeWindow(check);

    Window log = waitForWindow("Corvane Debug Log");
    EXPECT_EQ(geometryOf(log), (Geometry{460, 156, 1000, 768}));
    EXPECT_TRUE(corvane->running());
    closeWindow(log);
    // The status of the check is kept until both windows have been closed.
    EXPECT_EQ(corvane->finish(), c.status);
}

INSTANTIATE_TEST_SUITE_P(Banners, PioCheck,
                         ::testing::Values(PioCheckCase{"NoErrors", "set pins, 1", {0, 255, 0}, 0},
                                           PioCheckCase{"Errors", "jmp nowhere", {227, 127, 127}, 2}),
                         e2e::caseName);

// The waveform below the report: a square wave high in cycles 1 and 2, whose lane's
// fill stands 100 pixels into the pane.
TEST_F(Desktop, TheCheckWindowDrawsTheSimulationBelowTheReport) {
    // The set of pindirs takes cycle 0. Each set of pins takes two cycles, one for itself and one
    // for its [1] delay, so the pin is high in cycles 1 and 2 and low in 3 and 4.
    e2e::writeBytes(sandbox.src / "sim.bas",
                    "#PIOSIM 24\r\n#PIOSTART\r\n.program sq\r\n.set_count 1\r\n  set pindirs, 1\r\n.wrap_target\r\n"
                    "  set pins, 1 [1]\r\n  set pins, 0 [1]\r\n.wrap\r\n#PIOEND\r\n");
    auto corvane = startCorvane("sim.bas", "PIOCHECK");

    Window check = waitForWindow("PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***");
    EXPECT_EQ(geometryOf(check), (Geometry{448, 60, 1024, 960}));
    // Comes to 955 - 152 + 4 = 807, so the report is probed at y = 767 and the lane at y = 907.
    const int paneTop = 25 + 930 - (128 + 4 + 20) + 4;  // the report view gives up what the picture needs
    EXPECT_EQ(settledPixel(check, 1000, paneTop - 40, {255, 255, 207}), (Rgb{255, 255, 207})) << "report view";
    // A cycle is 16 pixels wide and cycle 0 starts at x = 107; the added 8 hits the middle. Cycle
    // 1 is probed at x = 131 and, below, cycle 3 at x = 163.
    EXPECT_EQ(settledPixel(check, 3 + 104 + 16 + 8, paneTop + 100, {205, 240, 205}), (Rgb{205, 240, 205}))
        << "high level";
    EXPECT_EQ(settledPixel(check, 3 + 104 + 3 * 16 + 8, paneTop + 100, {255, 255, 255}), (Rgb{255, 255, 255}))
        << "low level";
    closeWindow(check);
    EXPECT_EQ(corvane->finish(), 0);
}

// No window can be made: the fatal report reaches the console and the run still ends.
enum class Fault { NoDisplayVariable, RefusedConnection, NoFont };

class ConsoleFallback : public Desktop, public ::testing::WithParamInterface<Fault> {};

TEST_P(ConsoleFallback, FatalReportOnStandardError) {
    // Declared outside the switch so that the second server lives until the run is over.
    std::optional<XServer> locked;
    switch (GetParam()) {
        case Fault::NoDisplayVariable:
            // The fixture's server keeps running; the program is just not told of it.
            sandbox.environment.erase("DISPLAY");
            break;
        case Fault::RefusedConnection:
            writeCookieFile(sandbox.root / "cookie");
            locked.emplace(sandbox.root / "scratch" / "locked-xvfb", (sandbox.root / "cookie").string());
            ASSERT_FALSE(locked->name.empty());
            sandbox.environment["DISPLAY"] = locked->name;
            // Names a file that is never written, so the program has no cookie to offer and the
            // server turns it away.
            sandbox.environment["XAUTHORITY"] = (sandbox.root / "no-cookie").string();
            break;
        case Fault::NoFont:
            // The only font folder listed does not exist, so the display can be reached but
            // fontconfig has no font to offer.
            e2e::writeBytes(sandbox.root / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                                            (sandbox.root / "no-fonts").string() + "</dir><cachedir>" +
                                                            (sandbox.root / "font-cache").string() +
                                                            "</cachedir></fontconfig>\n");
            sandbox.environment["FONTCONFIG_FILE"] = (sandbox.root / "fonts.conf").string();
            break;
    }
    auto corvane = startCorvane({"only", "two"});
    EXPECT_EQ(corvane->finish(), 1);
    // Searched for, not compared whole, so that other messages on standard error do not fail the
    // test.
    EXPECT_NE(e2e::readBytes(corvane->err).find("Corvane expects 3 Parameters to be passed\n"), std::string::npos);
}

// The enumerator's value is the index, so the names must keep the order of Fault, and a new
// enumerator needs a name here or the read goes past the array.
std::ostream& operator<<(std::ostream& out, Fault fault) {
    const char* names[] = {"NoDisplayVariable", "RefusedConnection", "NoFont"};
    return out << names[static_cast<int>(fault)];
}

// Goes through the operator above. GoogleTest accepts only letters, digits and underscores in
// these names, and each must be unique.
std::string faultName(const ::testing::TestParamInfo<Fault>& info) { return ::testing::PrintToString(info.param); }

INSTANTIATE_TEST_SUITE_P(NoWindow, ConsoleFallback,
                         ::testing::Values(Fault::NoDisplayVariable, Fault::RefusedConnection, Fault::NoFont),
                         faultName);

}  // namespace
}  // namespace corvane::x11
