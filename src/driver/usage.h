// What corvane answers to --help and --version instead of running.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane {

// The usage text for "--help" or "-h", the version text for "--version" or "-V", each
// the one argument; none for any other argument list, which is a run. The usage names
// the paths and programs as the system of the style writes them.
std::optional<std::string> answerWithoutRunning(const std::vector<std::string>& args, PathStyle style);

// What each entry of corvane does with its arguments: answers --help or --version on
// standard output, or runs with the platform that `run` composes. The run reports its
// own failures; what could still escape it (while a report is shown, or before the run
// exists) ends here with a line on standard error and status 1.
int answerOrRun(const std::vector<std::string>& args, PathStyle style, int (*run)(const std::vector<std::string>&));

}  // namespace corvane
