// The window backend: the report windows and the information box as FLTK windows on
// the X display. The display opens on first use; when it cannot be opened the
// information box and the display size come from the fallback, and a report window
// is reported as not made, so that its caller renders it there.
#pragma once

#include "platform/platform.h"

namespace corvane {

class FltkUserInterface : public UserInterface {
public:
    explicit FltkUserInterface(UserInterface& fallback) : fallback_(fallback) {}
    bool showReportWindow(const ReportWindow& window) override;
    void showInformation(const std::string& title, const std::string& text) override;
    DisplaySize primaryDisplaySize() override;

private:
    bool displayOpen();
    enum class DisplayState { unopened, open, failed };

    UserInterface& fallback_;
    DisplayState display_ = DisplayState::unopened;
    int font_ = 0;  // the FLTK font of the views
};

}  // namespace corvane
