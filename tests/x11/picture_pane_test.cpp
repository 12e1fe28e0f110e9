// The FLTK backend's picture pane on an Xvfb server of the suite's own: a child process
// shows a report window with a drawing through FltkUserInterface, and the test looks at
// the window's pixels, scrolls it with the pointer and closes it from the X side.
// GoogleTest comes first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/fltk/fltk_ui.h"
#include "support/picture_pane_fixture.h"
#include "x11/x_requests.h"

namespace corvane {

void PrintTo(const Rgb& c, std::ostream* out) { *out << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

namespace {

using namespace std::chrono_literals;
using namespace pane;

constexpr auto patience = 15s;  // the longest any one wait may take
constexpr auto settling = 5s;   // for the window to be drawn again after a change
constexpr int wheelDown = 5;    // the X button of one notch of the wheel towards the user

constexpr const char* title = "Picture pane";

template <class Ready>
bool waitUntil(Ready ready, std::chrono::milliseconds limit = patience) {
    return pollUntil(ready, limit);
}

// The exit status of a child, which is killed when it has not ended in time; -1 when it
// did not exit of itself.
int finished(pid_t child, std::chrono::milliseconds limit = patience) {
    int status = 0;
    if (!waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, limit)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Xvfb on a free display number, which it reports through -displayfd.
class XServer {
public:
    XServer() {
        int reply[2];
        if (pipe(reply) != 0) return;
        const std::string fd = std::to_string(reply[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(reply[1]);
        std::string number;
        pollfd ready{reply[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) > 0 &&
               read(reply[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(reply[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        finished(pid_);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    std::string name;  // empty when the server did not start

private:
    pid_t pid_ = -1;
};

// The report window as a run shows it: in a process that waits until it is closed and
// exits with 0 when it was shown.
class ShownWindow {
public:
    ShownWindow(const ReportWindow& report, const std::string& displayName) {
        child_ = fork();
        if (child_ == 0) {
            setenv("DISPLAY", displayName.c_str(), 1);
            FltkUserInterface ui;
            _exit(ui.showReportWindow(report) ? 0 : 1);
        }
    }
    ~ShownWindow() {
        if (child_ > 0 && !ended_) finished(child_, 0ms);
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    int finish() {
        ended_ = true;
        return child_ > 0 ? finished(child_) : -1;
    }

private:
    pid_t child_ = -1;
    bool ended_ = false;
};

// A window closed by its process may vanish between two requests of a test.
int ignoreError(Display*, XErrorEvent*) { return 0; }



class PicturePane : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new XServer;
        if (!server->name.empty()) display = XOpenDisplay(server->name.c_str());
        XSetErrorHandler(ignoreError);
    }
    static void TearDownTestSuite() {
        if (display != nullptr) XCloseDisplay(display);
        display = nullptr;
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_NE(display, nullptr) << "no Xvfb server"; }

    std::unique_ptr<ShownWindow> show(const ReportWindow& report) {
        return std::make_unique<ShownWindow>(report, server->name);
    }

    std::optional<Window> findWindow() {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::optional<Window> found;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
                XFetchName(display, children[i], &name) != 0 && name != nullptr && std::string(name) == title)
                found = children[i];
            if (name != nullptr) XFree(name);
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    Window waitForWindow() {
        std::optional<Window> window;
        EXPECT_TRUE(waitUntil([&] { return (window = findWindow()).has_value(); })) << "the window did not appear";
        return window.value_or(0);
    }

    // A point of the pane as the window shows it.
    Rgb pixelAt(Window window, int x, int y) { return test::windowPixel<Rgb>(display, window, paneX + x, paneY + y); }

    Rgb settledPixel(Window window, int x, int y, const Rgb& expected) {
        Rgb seen;
        waitUntil([&] { return (seen = pixelAt(window, x, y)) == expected; }, settling);
        return seen;
    }

    // Whether some pixel of the pane's rectangle has the colour: where a text's strokes are.
    bool showsColour(Window window, int x, int y, int width, int height, const Rgb& colour) {
        return waitUntil([&] {
            XImage* image = XGetImage(display, window, paneX + x, paneY + y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), AllPlanes, ZPixmap);
            if (image == nullptr) return false;
            const unsigned long wanted = static_cast<unsigned long>(colour.r << 16 | colour.g << 8 | colour.b);
            bool found = false;
            for (int row = 0; row < height && !found; ++row)
                for (int column = 0; column < width && !found; ++column)
                    found = (XGetPixel(image, column, row) & 0xFFFFFF) == wanted;
            XDestroyImage(image);
            return found;
        }, settling);
    }

    // The pointer at a point of the pane, in root coordinates.
    void movePointer(Window window, int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), paneX + x, paneY + y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
        XSync(display, False);
    }

    void click(unsigned int button, bool down) {
        XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    void closeWindow(Window window) { test::sendClose(display, window); }

    static XServer* server;
    static Display* display;
};

XServer* PicturePane::server = nullptr;
Display* PicturePane::display = nullptr;

// A bar takes room from the other direction, so a drawing only a little smaller than
// the pane that way gets both bars.
struct BarsCase {
    const char* name;
    int width, height;
    bool horizontalBar, verticalBar;
};

void PrintTo(const BarsCase& c, std::ostream* out) { *out << c.name; }

class ScrollBars : public PicturePane, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(ScrollBars, OnlyWhereTheDrawingIsLargerThanThePane) {
    const BarsCase& c = GetParam();
    auto shown = show(reportWith(plainDrawing(c.width, c.height), title));
    Window window = waitForWindow();

    EXPECT_EQ(settledPixel(window, paneWidth / 2, paneHeight / 2, background), background) << "the pane";
    const Rgb right = pixelAt(window, paneWidth - 4, paneHeight / 2), bottom = pixelAt(window, paneWidth / 2, paneHeight - 4);
    EXPECT_EQ(right != background, c.verticalBar) << "the pane's right edge shows " << testing::PrintToString(right);
    EXPECT_EQ(bottom != background, c.horizontalBar) << "the pane's bottom edge shows " << testing::PrintToString(bottom);
    closeWindow(window);
    EXPECT_EQ(shown->finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScrollBars,
                         ::testing::Values(BarsCase{"Fits", paneWidth, paneHeight, false, false},
                                           BarsCase{"Wider", paneWidth + 1, 100, true, false},
                                           BarsCase{"Taller", 100, paneHeight + 1, false, true},
                                           BarsCase{"WiderAndTallerThanBesideTheBar", paneWidth + 1, paneHeight - 10,
                                                    true, true},
                                           BarsCase{"TallerAndWiderThanBesideTheBar", paneWidth - 10, paneHeight + 1,
                                                    true, true}),
                         [](const ::testing::TestParamInfo<BarsCase>& c) { return std::string(c.param.name); });

// The long drawing's view, scrolled to its end.
constexpr int barSize = 16;  // FLTK's scroll bars
constexpr int viewWidth = paneWidth - barSize;
constexpr int farLeft = longWidth - viewWidth;  // of the view scrolled to the end

TEST_F(PicturePane, DrawsThePartInViewAndScrollsToTheFarEnd) {
    auto shown = show(reportWith(longDrawing(farLeft), title));
    Window window = waitForWindow();

    EXPECT_EQ(settledPixel(window, 50, 50, red), red) << "a box";
    EXPECT_EQ(pixelAt(window, 30, 60), green) << "a line over the box";
    EXPECT_EQ(pixelAt(window, 200, 120), green) << "a line across the whole drawing";
    EXPECT_EQ(pixelAt(window, 105, 155), white) << "the box under the label";
    EXPECT_TRUE(showsColour(window, 110, 165, 120, 35, yellow)) << "the label";
    EXPECT_EQ(pixelAt(window, 300, 60), background) << "the far box is out of view";

    // One notch down scrolls by 48 pixels.
    movePointer(window, 200, 100);
    click(wheelDown, true);
    click(wheelDown, false);
    EXPECT_EQ(settledPixel(window, 50, 10, red), red) << "the box after the wheel";
    EXPECT_EQ(pixelAt(window, 200, 72), green);

    // The horizontal bar's thumb, just after its left arrow, dragged past the right end
    // and held there until the pane shows it: FLTK merges a last move with the release.
    movePointer(window, barSize + 3, paneHeight - barSize / 2);
    click(1, true);
    movePointer(window, viewWidth / 2, paneHeight - barSize / 2);
    movePointer(window, paneWidth + 100, paneHeight - barSize / 2);
    EXPECT_EQ(settledPixel(window, longWidth - 120 - farLeft + 10, 10, blue), blue) << "the far box at the end";
    click(1, false);
    EXPECT_EQ(pixelAt(window, 10, 160), red) << "the box reaching in from the left";
    EXPECT_EQ(pixelAt(window, 50, 10), background) << "the first box";
    EXPECT_EQ(pixelAt(window, 200, 72), green) << "the long line at the end";

    closeWindow(window);
    EXPECT_EQ(shown->finish(), 0);
}

}  // namespace
}  // namespace corvane
