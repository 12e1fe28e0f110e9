#include "platform/win32/win32_ui.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/win32_text.h"

namespace corvane {
namespace {

constexpr wchar_t reportClassName[] = L"CorvaneReportWindow";
constexpr DWORD reportStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD reportExtendedStyle = 0;
constexpr int pointsPerInch = 72;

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

// The window closes only through WM_CLOSE (its close box): no dialog handling, so
// Escape in a view does nothing.
LRESULT CALLBACK reportProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<ReportState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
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

bool registerReportClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, reportClassName, &existing)) return true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = reportProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = reportClassName;
    return RegisterClassW(&windowClass) != 0;
}

int screenDotsPerInch() {
    HDC screen = GetDC(nullptr);
    int dots = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dots > 0 ? dots : USER_DEFAULT_SCREEN_DPI;
}

// "Courier New", or the system's fixed-pitch font where it is missing.
HFONT reportFont(int pointSize) {
    return CreateFontW(-MulDiv(pointSize, screenDotsPerInch(), pointsPerInch), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, L"Courier New");
}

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
    if (!registerReportClass(instance)) return false;
    ReportState state;
    const RECT frame = centredFrame(report.width, report.height);
    HWND window = CreateWindowExW(reportExtendedStyle, reportClassName, widened(report.title).c_str(), reportStyle,
                                  frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, instance, &state);
    if (window == nullptr) return false;
    for (const TextView& view : report.views) addView(window, instance, view, state);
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
