// The window backend: the report windows and the information box as FLTK windows on
// the X display. The display opens on first use; when it cannot be opened nothing is
// shown and every call says so.
#pragma once

#include "platform/platform.h"

namespace corvane {

class FltkUserInterface : public UserInterface {
public:
    bool showReportWindow(const ReportWindow& window) override;
    bool showInformation(const std::string& title, const std::string& text) override;
    std::optional<DisplaySize> primaryDisplaySize() override;

private:
    bool displayOpen();
    enum class DisplayState { Unopened, Open, Failed };

    DisplayState display_ = DisplayState::Unopened;
    int font_ = 0;  // the FLTK font of the views
};

}  // namespace corvane
