// The windows shown at the end of a run: the PIO check report and the debug log.
#pragma once

namespace corvane {

struct Run;

// Shows the banner and the error file; resets pioErrorCount when the window was shown.
void showPioCheckWindow(Run& run);
void showDebugLogWindow(Run& run);

}  // namespace corvane
