// The one way to stop the run with a message.
#pragma once

#include <string>

namespace corvane {

struct Run;

// Thrown by reportFatal once its report has been shown; runOnce turns it into exit
// status 1. Nothing of the run is carried out after it.
struct FatalStop {};

// Shows the fatal error window (the console text when no window can be made) and ends
// the run; it never returns to its caller.
[[noreturn]] void reportFatal(Run& run, const std::string& message);

}  // namespace corvane
