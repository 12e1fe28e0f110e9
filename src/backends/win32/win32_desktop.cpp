#include "backends/win32/win32_desktop.h"

#include <windows.h>

#include <cstring>

#include "backends/win32/win32_text.h"

namespace corvane {
namespace {

constexpr int longestTitle = 1024;  // characters of a window title that are read
// Another program may hold the clipboard open for a moment.
constexpr int clipboardAttempts = 20;
constexpr DWORD clipboardRetryMilliseconds = 25;
constexpr SHORT noKeyForCharacter = -1;

HWND windowOf(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

BOOL CALLBACK collectWindow(HWND window, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

std::string titleOf(HWND window) {
    wchar_t title[longestTitle + 1] = {};
    const int length = GetWindowTextW(window, title, longestTitle + 1);
    return narrowed(std::wstring_view(title, length > 0 ? static_cast<std::size_t>(length) : 0));
}

bool openClipboard() {
    for (int attempt = 0; attempt < clipboardAttempts; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(clipboardRetryMilliseconds);
    }
    return false;
}

// A movable global block holding the text and its terminating 0, as CF_UNICODETEXT
// wants it; none when it could not be made.
HGLOBAL globalText(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr) return nullptr;
    void* data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, text.c_str(), bytes);
    GlobalUnlock(block);
    return block;
}

}  // namespace

std::vector<DesktopWindow> Win32Desktop::topLevelWindows() {
    std::vector<HWND> handles;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&handles));
    std::vector<DesktopWindow> windows;
    windows.reserve(handles.size());
    for (HWND handle : handles)
        windows.push_back({reinterpret_cast<std::uintptr_t>(handle), titleOf(handle), IsWindowVisible(handle) != 0});
    return windows;
}

void Win32Desktop::bringToForeground(std::uint64_t id) {
    HWND window = windowOf(id);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

void Win32Desktop::keyEvent(int keyCode, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(keyCode);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

// The layout's key gives the character with the modifiers in its high byte; a
// character beyond the Basic Multilingual Plane has no key.
std::optional<KeyStroke> Win32Desktop::keyForCharacter(char32_t character) {
    if (character > 0xFFFF) return std::nullopt;
    const SHORT key = VkKeyScanW(static_cast<WCHAR>(character));
    if (key == noKeyForCharacter) return std::nullopt;
    const auto bits = static_cast<unsigned short>(key);
    return KeyStroke{bits & 0xFF, bits >> 8};
}

// The clipboard keeps the text after the run ends: the system holds the data.
void Win32Desktop::setClipboardText(const std::string& text) {
    if (!openClipboard()) return;
    EmptyClipboard();
    HGLOBAL block = globalText(widened(text));
    if (block != nullptr && SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
    CloseClipboard();
}

void Win32Desktop::pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace corvane
