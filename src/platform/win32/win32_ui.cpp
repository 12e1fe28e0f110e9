#include "platform/win32/win32_ui.h"

namespace corvane {

// Placeholder until the Win32 windows are built: no window can be shown.
bool Win32UserInterface::showReportWindow(const ReportWindow&) { return false; }
bool Win32UserInterface::showInformation(const std::string&, const std::string&) { return false; }
std::optional<DisplaySize> Win32UserInterface::primaryDisplaySize() { return std::nullopt; }

}  // namespace corvane
