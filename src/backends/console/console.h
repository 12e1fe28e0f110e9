// The console backend: windows are rendered as text on standard output or standard
// error and return at once; there is no desktop to deliver keys to.
#pragma once

#include <ostream>

#include "platform/platform.h"

namespace corvane {

class ConsoleUserInterface : public UserInterface {
public:
    ConsoleUserInterface(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    bool showReportWindow(const ReportWindow& window) override;
    bool showInformation(const std::string& title, const std::string& text) override;
    std::optional<DisplaySize> primaryDisplaySize() override { return DisplaySize{1024, 768}; }
    bool showDiagnostics(const std::string& lines) override;

private:
    std::ostream& out_;
    std::ostream& err_;
};

class ConsoleDesktop : public Desktop {
public:
    std::vector<DesktopWindow> topLevelWindows() override { return {}; }
    void bringToForeground(std::uint64_t) override {}
    void keyEvent(int, bool) override {}
    std::optional<KeyStroke> keyForCharacter(char32_t) override { return std::nullopt; }
    void setClipboardText(const std::string&) override {}
    void pause(int) override {}
};

}  // namespace corvane
