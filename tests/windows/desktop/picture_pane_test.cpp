// The Win32 backend's picture pane: a thread of the test shows a report window with a
// drawing through Win32UserInterface, and the test looks at the pane's scroll bars and
// at its pixels on the screen, scrolls it and closes the window.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/win32/win32_text.h"
#include "backends/win32/win32_ui.h"
#include "support/picture_pane_fixture.h"

namespace corvane {

void PrintTo(const Rgb& c, std::ostream* out) { *out << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

namespace {

using namespace std::chrono_literals;
using namespace pane;

constexpr auto patience = 30s;  // Wine under Xvfb is slow
constexpr auto settling = 5s;   // for the pane to be drawn again after a change


template <class Ready>
bool waitUntil(Ready ready, std::chrono::milliseconds limit = patience) {
    return pollUntil(ready, limit);
}



// The report window as a run shows it, on a thread that waits until it is closed. When
// the test ends early the thread's loop is told to quit.
class ShownWindow {
public:
    explicit ShownWindow(ReportWindow report)
        : report_(std::move(report)), title_(widened(report_.title)), thread_([this] {
              threadId_ = GetCurrentThreadId();
              shown_ = Win32UserInterface{}.showReportWindow(report_);
              ended_ = true;
          }) {}
    ~ShownWindow() {
        while (!ended_) {
            if (threadId_ != 0) PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
            std::this_thread::sleep_for(20ms);
        }
        thread_.join();
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    // The window and its pane, once they are there.
    bool appeared() {
        return waitUntil([&] {
            window = FindWindowW(L"CorvaneReportWindow", title_.c_str());
            pane = window != nullptr ? FindWindowExW(window, nullptr, L"CorvanePicturePane", nullptr) : nullptr;
            return pane != nullptr && IsWindowVisible(window);
        });
    }

    // What the close box sends.
    void startClosing() { PostMessageW(window, WM_CLOSE, 0, 0); }

    // Closed: whether it had been shown.
    bool close() {
        startClosing();
        return waitUntil([&] { return ended_.load(); }) && shown_;
    }

    HWND window = nullptr, pane = nullptr;

private:
    ReportWindow report_;
    std::wstring title_;
    std::atomic<DWORD> threadId_ = 0;
    std::atomic<bool> shown_ = false, ended_ = false;
    std::thread thread_;
};

bool hasStyle(HWND window, DWORD style) { return (GetWindowLongW(window, GWL_STYLE) & style) != 0; }

SCROLLINFO scrollInfo(HWND pane, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(pane, bar, &info);
    return info;
}

SIZE clientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

// The pane's inner area as the screen shows it, row by row.
class Capture {
public:
    explicit Capture(HWND pane) {
        const SIZE size = clientSize(pane);
        width_ = static_cast<int>(size.cx);
        POINT origin{0, 0};
        ClientToScreen(pane, &origin);
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = size.cx;
        format.bmiHeader.biHeight = -size.cy;  // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.cx, size.cy, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        const auto* pixels = static_cast<const DWORD*>(bits);
        pixels_.assign(pixels, pixels + size.cx * size.cy);
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    Rgb at(int x, int y) const {
        const DWORD pixel = pixels_.at(static_cast<std::size_t>(y * width_ + x));
        return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                static_cast<int>(pixel & 0xFF)};
    }

    // Whether some pixel of the rectangle has the colour: where a text's strokes are.
    bool shows(int x, int y, int width, int height, const Rgb& colour) const {
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                if (at(column, row) == colour) return true;
        return false;
    }

private:
    int width_ = 0;
    std::vector<DWORD> pixels_;
};

// The pane is drawn a moment after it appears or scrolls.
Rgb settledPixel(HWND pane, int x, int y, const Rgb& expected) {
    Rgb seen;
    waitUntil([&] { return (seen = Capture(pane).at(x, y)) == expected; }, settling);
    return seen;
}

// A bar takes room from the other direction, so a drawing only a little smaller than
// the pane that way gets both bars.
struct BarsCase {
    const char* name;
    int width, height;
    bool horizontalBar, verticalBar;
};

// One window at a time: windows made on several threads at once can stall Wine.
TEST(PicturePane, HasScrollBarsOnlyWhereTheDrawingIsLargerThanThePane) {
    const BarsCase cases[] = {{"Fits", paneWidth, paneHeight, false, false},
                              {"Wider", paneWidth + 1, 100, true, false},
                              {"Taller", 100, paneHeight + 1, false, true},
                              {"WiderAndTallerThanBesideTheBar", paneWidth + 1, paneHeight - 10, true, true},
                              {"TallerAndWiderThanBesideTheBar", paneWidth - 10, paneHeight + 1, true, true}};
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShownWindow shown(reportWith(plainDrawing(c.width, c.height), c.name));
        ASSERT_TRUE(shown.appeared()) << "no picture pane";
        EXPECT_EQ(hasStyle(shown.pane, WS_HSCROLL), c.horizontalBar);
        EXPECT_EQ(hasStyle(shown.pane, WS_VSCROLL), c.verticalBar);
        const SIZE view = clientSize(shown.pane);
        EXPECT_EQ(view.cx, paneWidth - (c.verticalBar ? GetSystemMetrics(SM_CXVSCROLL) : 0));
        EXPECT_EQ(view.cy, paneHeight - (c.horizontalBar ? GetSystemMetrics(SM_CYHSCROLL) : 0));
        if (c.horizontalBar) {
            const SCROLLINFO bar = scrollInfo(shown.pane, SB_HORZ);
            EXPECT_EQ(bar.nMax, c.width - 1);
            EXPECT_EQ(bar.nPage, static_cast<UINT>(view.cx));
        }
        if (c.verticalBar) {
            const SCROLLINFO bar = scrollInfo(shown.pane, SB_VERT);
            EXPECT_EQ(bar.nMax, c.height - 1);
            EXPECT_EQ(bar.nPage, static_cast<UINT>(view.cy));
        }
        EXPECT_TRUE(shown.close());
    }
}

// A press, a move and a release of the left button at points of the screen.
void dragOnScreen(POINT from, POINT to) {
    auto at = [](POINT point, DWORD flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
        SendInput(1, &input, sizeof input);
        std::this_thread::sleep_for(50ms);
    };
    at(from, 0);
    at(from, MOUSEEVENTF_LEFTDOWN);
    at({(from.x + to.x) / 2, from.y}, 0);
    at(to, 0);
    at(to, MOUSEEVENTF_LEFTUP);
}

TEST(PicturePane, DrawsThePartInViewAndScrollsToTheFarEnd) {
    const int viewWidth = paneWidth - GetSystemMetrics(SM_CXVSCROLL), farLeft = longWidth - viewWidth;
    ShownWindow shown(reportWith(longDrawing(farLeft), "Picture pane"));
    ASSERT_TRUE(shown.appeared()) << "no picture pane";

    EXPECT_EQ(settledPixel(shown.pane, 50, 50, red), red) << "a box";
    Capture start(shown.pane);
    EXPECT_EQ(start.at(30, 60), green) << "a line over the box";
    EXPECT_EQ(start.at(200, 120), green) << "a line across the whole drawing";
    EXPECT_EQ(start.at(105, 155), white) << "the box under the label";
    EXPECT_TRUE(start.shows(110, 165, 120, 35, yellow)) << "the label";
    EXPECT_EQ(start.at(300, 60), background) << "the far box is out of view";

    // One notch towards the user scrolls down by 48 pixels.
    SendMessageW(shown.pane, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(scrollInfo(shown.pane, SB_VERT).nPos, 48);
    EXPECT_EQ(settledPixel(shown.pane, 50, 10, red), red) << "the box after the wheel";
    EXPECT_EQ(Capture(shown.pane).at(200, 72), green);

    // The thumb dragged to the bar's right end (further away, Windows puts it back): its
    // place is read in 32 bits.
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(shown.pane, OBJID_HSCROLL, &bar));
    const LONG middle = (bar.rcScrollBar.top + bar.rcScrollBar.bottom) / 2;
    dragOnScreen({bar.rcScrollBar.left + (bar.xyThumbTop + bar.xyThumbBottom) / 2, middle},
                 {bar.rcScrollBar.right - 1, middle});
    EXPECT_TRUE(waitUntil([&] { return scrollInfo(shown.pane, SB_HORZ).nPos == farLeft; }, settling))
        << "the position is " << scrollInfo(shown.pane, SB_HORZ).nPos;
    EXPECT_EQ(settledPixel(shown.pane, longWidth - 120 - farLeft + 10, 10, blue), blue) << "the far box at the end";
    Capture end(shown.pane);
    EXPECT_EQ(end.at(10, 160), red) << "the box reaching in from the left";
    EXPECT_EQ(end.at(50, 10), background) << "the first box";
    EXPECT_EQ(end.at(200, 72), green) << "the long line at the end";

    // An arrow's step goes back 16 pixels; the bar's end goes to the far end again.
    SendMessageW(shown.pane, WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_EQ(scrollInfo(shown.pane, SB_HORZ).nPos, farLeft - 16);
    SendMessageW(shown.pane, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(scrollInfo(shown.pane, SB_HORZ).nPos, farLeft);

    EXPECT_TRUE(shown.close());
}

}  // namespace
}  // namespace corvane
