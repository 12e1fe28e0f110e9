// The window backend on Windows: the report windows as Win32 windows with read-only
// multi-line edit controls in "Courier New", and the information box as MessageBoxW.
// When no window can be made (no desktop, Wine without a display) every call says so,
// and the run falls back on the console.
#pragma once

#include "platform/platform.h"

namespace corvane {

class Win32UserInterface : public UserInterface {
public:
    bool showReportWindow(const ReportWindow& window) override;
    bool showInformation(const std::string& title, const std::string& text) override;
    std::optional<DisplaySize> primaryDisplaySize() override;
};

}  // namespace corvane
