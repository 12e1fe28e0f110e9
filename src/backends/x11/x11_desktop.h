// The X11 desktop: top-level windows, focus, synthetic keys through XTest and the
// CLIPBOARD selection. The connection opens on first use; without a display there are
// no windows, so delivery finds no interpreter window.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace corvane {

struct X11Connection;  // the display and the clipboard text this run owns

class X11Desktop : public Desktop {
public:
    X11Desktop();
    // Keeps the clipboard text pasteable after the run: a running clipboard manager
    // takes a copy, else a detached child process owns the selection until another
    // client takes it over.
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    std::vector<DesktopWindow> topLevelWindows() override;
    void bringToForeground(std::uint64_t window) override;
    void keyEvent(int keyCode, bool down) override;
    std::optional<KeyStroke> keyForCharacter(char32_t character) override;
    void setClipboardText(const std::string& text) override;
    // Serves the connection's events meanwhile, so that a paste is answered.
    void pause(int milliseconds) override;

private:
    X11Connection* connection();  // null when no display can be opened
    std::unique_ptr<X11Connection> connection_;
    bool connectionFailed_ = false;
};

}  // namespace corvane
