// The line assembler's entry and the PIO directives that set state and registers.
#pragma once

#include <string>

#include "pio/context.h"

namespace corvane {

// One PIO line of the second reading: an instruction word, or what else the line gave.
PioLineResult assemblePioLine(PioContext& context, const std::string& line);

}  // namespace corvane
