// What corvane answers to --help and --version instead of running.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The usage text for "--help" or "-h", the version text for "--version" or "-V", each
// the one argument; none for any other argument list, which is a run.
std::optional<std::string> answerWithoutRunning(const std::vector<std::string>& args);

}  // namespace corvane
