// The desktop on Windows: top-level windows through EnumWindows, keys through SendInput
// with virtual-key codes, the layout through VkKeyScanW and the clipboard as
// CF_UNICODETEXT.
#pragma once

#include "platform/platform.h"

namespace corvane {

class Win32Desktop : public Desktop {
public:
    std::vector<DesktopWindow> topLevelWindows() override;
    void bringToForeground(std::uint64_t window) override;
    void keyEvent(int keyCode, bool down) override;
    std::optional<KeyStroke> keyForCharacter(char32_t character) override;
    void setClipboardText(const std::string& text) override;
    void pause(int milliseconds) override;
};

}  // namespace corvane
