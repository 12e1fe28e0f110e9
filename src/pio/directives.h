// The line assembler's entry and the PIO directives that set state and registers.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct Run;

// One PIO line of the second reading: an instruction word, or a result code
// (pioAccepted, pioNothing, pioDone, pioKeepLine).
std::int64_t assemblePioLine(Run& run, const std::string& line);

}  // namespace corvane
