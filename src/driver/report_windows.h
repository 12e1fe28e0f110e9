// The windows shown at the end of a run: the PIO check report and the debug log.
#pragma once

namespace corvane {

struct Run;

// Shows the banner and the error file (on the console when no window can be made);
// resets pioErrorCount.
void showPioCheckWindow(Run& run);
void showDebugLogWindow(Run& run);

}  // namespace corvane
