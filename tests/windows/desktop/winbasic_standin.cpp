// A stand-in for the WinBasic interpreter in the Windows desktop tests: a visible window
// titled TITLE that records the keys it receives.
//   LOG         one token per key press: the character it types (WM_CHAR), or <Ctrl+C>,
//               <Return>, <Escape>, <F1> and the like; modifiers alone give none
//   LOG.keys    every key message, "down XX" or "up XX" with the virtual-key code in hex
//   LOG.pasted  on Ctrl+V, the clipboard's CF_UNICODETEXT in UTF-8; LOG gets <Pasted>,
//               or <Paste failed>
// LOG is created once the window is shown. The program ends when its window is closed
// (WM_CLOSE) or after SECONDS.
//   winbasic_standin TITLE LOG SECONDS
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/win32/win32_text.h"

namespace {

using corvane::narrowed;

constexpr wchar_t className[] = L"CorvaneWinBasicStandIn";
constexpr UINT_PTR timeoutTimer = 1;
constexpr int clipboardAttempts = 40;
constexpr DWORD clipboardRetryMilliseconds = 25;

// The record files, reached from the window procedure through GWLP_USERDATA.
struct Records {
    std::filesystem::path log, keys, pasted;
};

void append(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

bool isModifier(WPARAM key) {
    switch (key) {
        case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
        case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
        case VK_MENU: case VK_LMENU: case VK_RMENU:
            return true;
        default:
            return false;
    }
}

// The token of a key that types no character of its own; empty for the others, whose
// WM_CHAR is logged instead.
std::string tokenOfKey(WPARAM key) {
    if (isModifier(key)) return {};
    if (GetKeyState(VK_CONTROL) < 0 && key >= 'A' && key <= 'Z') return "<Ctrl+" + std::string(1, static_cast<char>(key)) + ">";
    if (key >= VK_F1 && key <= VK_F24) return "<F" + std::to_string(key - VK_F1 + 1) + ">";
    if (key == VK_RETURN) return "<Return>";
    if (key == VK_ESCAPE) return "<Escape>";
    return {};
}

std::string keyLine(const char* direction, WPARAM key) {
    char line[16];
    std::snprintf(line, sizeof line, "%s %02X\n", direction, static_cast<unsigned>(key));
    return line;
}

bool openClipboard(HWND window) {
    for (int attempt = 0; attempt < clipboardAttempts; ++attempt) {
        if (OpenClipboard(window)) return true;
        Sleep(clipboardRetryMilliseconds);
    }
    return false;
}

void paste(HWND window, const Records& records) {
    bool pasted = false;
    if (openClipboard(window)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                std::ofstream(records.pasted, std::ios::binary) << narrowed(text);
                GlobalUnlock(data);
                pasted = true;
            }
        }
        CloseClipboard();
    }
    append(records.log, pasted ? "<Pasted>" : "<Paste failed>");
}

LRESULT CALLBACK standInProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    const auto* records = reinterpret_cast<const Records*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (records == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            append(records->keys, keyLine("down", wParam));
            std::string token = tokenOfKey(wParam);
            append(records->log, token);
            if (token == "<Ctrl+V>") paste(window, *records);
            return 0;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            append(records->keys, keyLine("up", wParam));
            return 0;
        case WM_CHAR:
            if (wParam >= L' ') append(records->log, narrowed(std::wstring(1, static_cast<wchar_t>(wParam))));
            return 0;
        case WM_TIMER:
            if (wParam == timeoutTimer) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const std::wstring title = argv[1], log = argv[2];
    Records records{log, log + L".keys", log + L".pasted"};
    const UINT timeout = static_cast<UINT>(_wtoi(argv[3])) * 1000;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = standInProcedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = className;
    if (RegisterClassW(&windowClass) == 0) return 1;
    HWND window = CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr,
                                  nullptr, instance, &records);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetTimer(window, timeoutTimer, timeout, nullptr);
    append(records.log, "");
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
