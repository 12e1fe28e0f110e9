#include "backends/win32/win32_ui.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "backends/picture/picture_view.h"
#include "backends/win32/win32_text.h"

namespace corvane {
namespace {

constexpr wchar_t reportClassName[] = L"CorvaneReportWindow";
constexpr wchar_t pictureClassName[] = L"CorvanePicturePane";
constexpr DWORD reportStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD reportExtendedStyle = 0;
constexpr int pointsPerInch = 72;
constexpr int lineStep = 16;   // pixels per step of a scroll bar's arrow
constexpr int wheelStep = 48;  // pixels per notch of the mouse wheel
// What the picture pane draws from, and the labels' fonts by their pixel sizes.
struct PictureState {
    const Drawing& drawing;
    ColumnIndex boxes, lines, labels;
    std::map<int, HFONT> fonts;

    explicit PictureState(const Drawing& shown)
        : drawing(shown),
          boxes(columnIndexOf(shown.boxes)),
          lines(columnIndexOf(shown.lines)),
          labels(columnIndexOf(shown.labels)) {}
    PictureState(const PictureState&) = delete;
    PictureState& operator=(const PictureState&) = delete;
    ~PictureState() {
        for (const auto& [size, font] : fonts) DeleteObject(font);
    }
};

// How one text view is drawn; the control asks its parent through WM_CTLCOLORSTATIC.
struct ViewLook {
    HWND control = nullptr;
    COLORREF text = 0;
    COLORREF background = 0;
    HBRUSH brush = nullptr;  // of the background; none: the system's colours for a read-only edit
};

// What the window procedure needs; it owns the views' fonts and brushes.
struct ReportState {
    std::vector<ViewLook> views;
    std::vector<HFONT> fonts;
    std::unique_ptr<PictureState> picture;
    bool open = true;

    ReportState() = default;
    ReportState(const ReportState&) = delete;
    ReportState& operator=(const ReportState&) = delete;
    ~ReportState() {
        for (const ViewLook& view : views)
            if (view.brush != nullptr) DeleteObject(view.brush);
        for (HFONT font : fonts) DeleteObject(font);
    }
};

COLORREF colorOf(const Rgb& rgb) {
    return RGB(static_cast<BYTE>(rgb.r), static_cast<BYTE>(rgb.g), static_cast<BYTE>(rgb.b));
}

const ViewLook* lookOf(const ReportState& state, HWND control) {
    auto found = std::ranges::find(state.views, control, &ViewLook::control);
    return found == state.views.end() ? nullptr : &*found;
}

LRESULT colourView(HWND window, WPARAM wParam, LPARAM lParam, const ViewLook& look) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (look.brush == nullptr) {
        LRESULT brush = DefWindowProcW(window, WM_CTLCOLORSTATIC, wParam, lParam);
        SetTextColor(dc, look.text);
        return brush;
    }
    SetTextColor(dc, look.text);
    SetBkColor(dc, look.background);
    return reinterpret_cast<LRESULT>(look.brush);
}

// The record a window was created with, kept from its WM_NCCREATE on; none before.
template <class State>
State* windowState(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window closes only through WM_CLOSE (its close box): no dialog handling, so
// Escape in a view does nothing.
LRESULT CALLBACK reportProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = windowState<ReportState>(window, message, lParam);
    switch (message) {
        case WM_CTLCOLORSTATIC:
            if (const ViewLook* look = state != nullptr ? lookOf(*state, reinterpret_cast<HWND>(lParam)) : nullptr)
                return colourView(window, wParam, lParam, *look);
            break;
        case WM_SETFOCUS:  // the keys scroll and select in the report, the last view
            if (state != nullptr && !state->views.empty()) SetFocus(state->views.back().control);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            if (state != nullptr) state->open = false;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, name, &existing)) return true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    // Another thread may have registered it since.
    return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int screenDotsPerInch() {
    HDC screen = GetDC(nullptr);
    int dots = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dots > 0 ? dots : USER_DEFAULT_SCREEN_DPI;
}

// "Courier New" with characters of that height, or the system's fixed-pitch font where
// it is missing.
HFONT fixedFont(int pixelHeight) {
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
}

HFONT reportFont(int pointSize) { return fixedFont(MulDiv(pointSize, screenDotsPerInch(), pointsPerInch)); }

int lineHeightOf(HFONT font) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 0;
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight + metrics.tmExternalLeading;
}

HFONT labelFont(PictureState& state, int pixelSize) {
    HFONT& font = state.fonts[pixelSize];
    if (font == nullptr) font = fixedFont(pixelSize);
    return font;
}

SCROLLINFO scrollInfo(UINT parts) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = parts;
    return info;
}

bool hasBar(HWND pane, int bar) {
    return (GetWindowLongW(pane, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

int scrollPosition(HWND pane, int bar) {
    if (!hasBar(pane, bar)) return 0;
    SCROLLINFO info = scrollInfo(SIF_POS);
    GetScrollInfo(pane, bar, &info);
    return info.nPos;
}

// Draws the part of the drawing at the scroll positions into a device context of the
// pane's inner size.
void drawPicture(HDC dc, HWND pane, PictureState& state, int width, int height) {
    const Drawing& drawing = state.drawing;
    const int left = scrollPosition(pane, SB_HORZ), top = scrollPosition(pane, SB_VERT);
    const Span view{left, left + width - 1, top, top + height - 1};
    const auto brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, colorOf(drawing.background));
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    for (std::size_t i : visiblePrimitives(drawing.boxes, state.boxes, view)) {
        const Span box = intersection(spanOf(drawing.boxes[i]), view);
        const RECT area{box.left - left, box.top - top, box.right - left + 1, box.bottom - top + 1};
        SetDCBrushColor(dc, colorOf(drawing.boxes[i].fill));
        FillRect(dc, &area, brush);
    }
    HGDIOBJ previousPen = SelectObject(dc, GetStockObject(DC_PEN));
    for (std::size_t i : visiblePrimitives(drawing.lines, state.lines, view)) {
        const std::optional<Drawing::Line> line = clippedLine(drawing.lines[i], view);
        if (!line) continue;
        SetDCPenColor(dc, colorOf(line->colour));
        MoveToEx(dc, line->x1 - left, line->y1 - top, nullptr);
        LineTo(dc, line->x2 - left, line->y2 - top);
        SetPixelV(dc, line->x2 - left, line->y2 - top, colorOf(line->colour));  // LineTo leaves the last point out
    }
    SelectObject(dc, previousPen);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    HGDIOBJ previousFont = nullptr;
    for (std::size_t i : visiblePrimitives(drawing.labels, state.labels, view)) {
        const Drawing::Label& label = drawing.labels[i];
        HGDIOBJ font = SelectObject(dc, labelFont(state, label.pixelSize));
        if (previousFont == nullptr) previousFont = font;
        SetTextColor(dc, colorOf(label.colour));
        const std::wstring text = widened(label.text);
        TextOutW(dc, label.x - left, label.y - top, text.c_str(), static_cast<int>(text.size()));
    }
    if (previousFont != nullptr) SelectObject(dc, previousFont);
}

// Drawn into a bitmap first and copied whole, so that scrolling does not flicker.
void paintPicture(HWND pane, PictureState& state) {
    PAINTSTRUCT paint{};
    HDC target = BeginPaint(pane, &paint);
    RECT client{};
    GetClientRect(pane, &client);
    HDC buffer = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    if (buffer != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(buffer, bitmap);
        drawPicture(buffer, pane, state, client.right, client.bottom);
        BitBlt(target, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
        SelectObject(buffer, previous);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (buffer != nullptr) DeleteDC(buffer);
    EndPaint(pane, &paint);
}

// The position a scroll bar's request asks for. While the thumb is dragged it is the
// thumb's, read through GetScrollInfo: the message itself carries only 16 bits of it.
int requestedPosition(HWND pane, int bar, int request) {
    SCROLLINFO info = scrollInfo(SIF_ALL);
    GetScrollInfo(pane, bar, &info);
    switch (request) {
        case SB_LINEUP: return info.nPos - lineStep;
        case SB_LINEDOWN: return info.nPos + lineStep;
        case SB_PAGEUP: return info.nPos - static_cast<int>(info.nPage);
        case SB_PAGEDOWN: return info.nPos + static_cast<int>(info.nPage);
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: return info.nTrackPos;
        case SB_TOP: return info.nMin;
        case SB_BOTTOM: return info.nMax;
        default: return info.nPos;
    }
}

// The bar keeps the position within its range.
void scrollTo(HWND pane, int bar, int position) {
    if (!hasBar(pane, bar)) return;
    const int before = scrollPosition(pane, bar);
    SCROLLINFO info = scrollInfo(SIF_POS);
    info.nPos = position;
    if (SetScrollInfo(pane, bar, &info, TRUE) != before) InvalidateRect(pane, nullptr, FALSE);
}

// The wheel scrolls down, or across a drawing that is only wider than the pane.
void scrollByWheel(HWND pane, int bar, int delta) {
    if (bar == SB_VERT && !hasBar(pane, SB_VERT)) {
        bar = SB_HORZ;
        delta = -delta;
    }
    const int away = bar == SB_VERT ? -delta : delta;  // a turn away from the user scrolls up
    scrollTo(pane, bar, scrollPosition(pane, bar) + away * wheelStep / WHEEL_DELTA);
}

LRESULT CALLBACK pictureProcedure(HWND pane, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = windowState<PictureState>(pane, message, lParam);
    switch (message) {
        case WM_PAINT:
            if (state == nullptr) break;
            paintPicture(pane, *state);
            return 0;
        case WM_ERASEBKGND:  // the painting covers the whole pane
            return 1;
        case WM_HSCROLL:
            scrollTo(pane, SB_HORZ, requestedPosition(pane, SB_HORZ, LOWORD(wParam)));
            return 0;
        case WM_VSCROLL:
            scrollTo(pane, SB_VERT, requestedPosition(pane, SB_VERT, LOWORD(wParam)));
            return 0;
        case WM_MOUSEWHEEL:
            scrollByWheel(pane, SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_MOUSEHWHEEL:
            scrollByWheel(pane, SB_HORZ, GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_LBUTTONDOWN:  // the wheel then reaches the pane
            SetFocus(pane);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(pane, message, wParam, lParam);
}

void setScrollRange(HWND pane, int bar, int drawingSize, int viewSize) {
    SCROLLINFO info = scrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
    info.nMax = drawingSize - 1;
    info.nPage = static_cast<UINT>(viewSize);
    SetScrollInfo(pane, bar, &info, FALSE);
}

// The pane has only the scroll bars its drawing needs.
void addPicture(HWND window, HINSTANCE instance, const PictureView& view, ReportState& state) {
    state.picture = std::make_unique<PictureState>(view.drawing);
    const PaneLayout layout = paneLayout(view, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    const DWORD style = WS_CHILD | WS_VISIBLE | (layout.horizontalBar ? WS_HSCROLL : 0) |
                        (layout.verticalBar ? WS_VSCROLL : 0);
    HWND pane = CreateWindowExW(0, pictureClassName, nullptr, style, view.x, view.y, view.width, view.height, window,
                                nullptr, instance, state.picture.get());
    if (pane == nullptr) return;
    if (layout.horizontalBar) setScrollRange(pane, SB_HORZ, view.drawing.width, layout.viewWidth);
    if (layout.verticalBar) setScrollRange(pane, SB_VERT, view.drawing.height, layout.viewHeight);
}

// A view less than two lines high (the banner) gets no scroll bar; a wrapped view
// scrolls only down.
DWORD viewStyle(const TextView& view, int lineHeight) {
    DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
    if (view.height < 2 * lineHeight) return style;
    style |= WS_VSCROLL | ES_AUTOVSCROLL;
    if (!view.wrap) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    return style;
}

void addView(HWND window, HINSTANCE instance, const TextView& view, ReportState& state) {
    HFONT font = reportFont(view.pointSize);
    if (font != nullptr) state.fonts.push_back(font);
    HWND control = CreateWindowExW(0, L"EDIT", nullptr, viewStyle(view, font != nullptr ? lineHeightOf(font) : 0),
                                   view.x, view.y, view.width, view.height, window, nullptr, instance, nullptr);
    if (control == nullptr) return;
    ViewLook look{control, colorOf(view.text)};
    if (view.background) {
        look.background = colorOf(*view.background);
        look.brush = CreateSolidBrush(look.background);
    }
    state.views.push_back(look);
    if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(control, EM_SETLIMITTEXT, 0, 0);  // 0: as long as the control can hold
    SetWindowTextW(control, widened(view.content).c_str());
}

// The outer rectangle of a window with the given inner size, centred on the work area;
// its title bar stays on the screen.
RECT centredFrame(int width, int height) {
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, reportStyle, FALSE, reportExtendedStyle);
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const LONG outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    const LONG left = work.left + (work.right - work.left - outerWidth) / 2;
    const LONG top = std::max(work.top, work.top + (work.bottom - work.top - outerHeight) / 2);
    return {left, top, left + outerWidth, top + outerHeight};
}

}  // namespace

bool Win32UserInterface::showReportWindow(const ReportWindow& report) {
    if (report.width <= 0 || report.height <= 0) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto windowBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    if (!registerWindowClass(instance, reportClassName, reportProcedure, windowBackground) ||
        !registerWindowClass(instance, pictureClassName, pictureProcedure, nullptr))
        return false;
    ReportState state;
    const RECT frame = centredFrame(report.width, report.height);
    HWND window = CreateWindowExW(reportExtendedStyle, reportClassName, widened(report.title).c_str(), reportStyle,
                                  frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, instance, &state);
    if (window == nullptr) return false;
    for (const TextView& view : report.views) addView(window, instance, view, state);
    if (report.picture) addPicture(window, instance, *report.picture, state);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);

    MSG message{};
    while (state.open && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (state.open) DestroyWindow(window);  // the loop ended by WM_QUIT or a failure
    return true;
}

bool Win32UserInterface::showInformation(const std::string& title, const std::string& text) {
    return MessageBoxW(nullptr, widened(text).c_str(), widened(title).c_str(), MB_OK | MB_ICONINFORMATION) != 0;
}

std::optional<DisplaySize> Win32UserInterface::primaryDisplaySize() {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) return std::nullopt;
    return DisplaySize{width, height};
}

}  // namespace corvane
