#include "platform/win32/win32_desktop.h"

#include <windows.h>

namespace corvane {

// Placeholder until the Win32 desktop is built.
std::vector<DesktopWindow> Win32Desktop::topLevelWindows() { return {}; }
void Win32Desktop::bringToForeground(std::uint64_t) {}
void Win32Desktop::keyEvent(int, bool) {}
std::optional<KeyStroke> Win32Desktop::keyForCharacter(char32_t) { return std::nullopt; }
void Win32Desktop::setClipboardText(const std::string&) {}
void Win32Desktop::pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace corvane
