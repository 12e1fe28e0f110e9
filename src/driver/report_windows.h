// The report windows and the information box. Each goes to a window when the user
// interface can make one and is rendered on the console otherwise, so that no report is
// lost.
#pragma once

#include <optional>
#include <string>

#include "pio/sim.h"

#include "platform/platform.h"

namespace corvane {

struct Run;

void showReport(Platform& platform, const ReportWindow& window);
void showInformationBox(Platform& platform, const std::string& title, const std::string& text);

// The fatal error window for the message of a FatalStop, with the lines for editors of
// the errors so far and the stop's own.
void showFatalReport(Run& run, const std::string& message, const std::string& diagnostic = {},
                     const std::string& consoleHint = {});
// Shows the banner and the error file, and below them the simulation's waveform when
// there is one; resets pioErrorCount.
void showPioCheckWindow(Run& run, const std::optional<SimTrace>& simulation);
void showDebugLogWindow(Run& run);

}  // namespace corvane
