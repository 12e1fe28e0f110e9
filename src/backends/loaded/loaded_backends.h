// The window and desktop backends of the X display, reached through the desktop
// library, which is opened by the first call that needs it: a run that shows no window
// and sends no key maps none of FLTK and Xlib. Without DISPLAY those backends could open
// no display, so the calls answer as they would and load nothing.
//
// A library that cannot be loaded stops the run with a fatal report naming it; the
// fatal report's own window then falls back on the console instead.
#pragma once

#include <string>

#include "backends/desktop/desktop_module.h"
#include "platform/platform.h"

namespace corvane {

// The library as far as the run has needed it: the backends once it is loaded, or the
// fatal report's message once it could not be; neither before the first call.
struct DesktopLibrary {
    std::string folder;  // of the running corvane, where the library is looked for; empty when unknown
    DesktopBackends backends;
    std::string failure;
};

class LoadedUserInterface : public UserInterface {
public:
    explicit LoadedUserInterface(DesktopLibrary& library) : library_(library) {}
    bool showReportWindow(const ReportWindow& window) override;
    bool showInformation(const std::string& title, const std::string& text) override;
    std::optional<DisplaySize> primaryDisplaySize() override;

private:
    DesktopLibrary& library_;
};

class LoadedDesktop : public Desktop {
public:
    explicit LoadedDesktop(DesktopLibrary& library) : library_(library) {}
    std::vector<DesktopWindow> topLevelWindows() override;
    void bringToForeground(std::uint64_t window) override;
    void keyEvent(int keyCode, bool down) override;
    std::optional<KeyStroke> keyForCharacter(char32_t character) override;
    void setClipboardText(const std::string& text) override;
    // Loads nothing: the backend only sleeps until a call has opened its connection.
    void pause(int milliseconds) override;

private:
    DesktopLibrary& library_;
};

}  // namespace corvane
