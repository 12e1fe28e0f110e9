// The whole run, from the process arguments to the exit status.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace corvane {

// Exit status: 0 done, 1 ended by a fatal error, 2 done with PIO lines in error.
int runOnce(Platform& platform, const std::vector<std::string>& args);

}  // namespace corvane
