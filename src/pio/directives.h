// The line assembler's entry and the PIO directives that set state and registers.
#pragma once

#include <string>
#include <string_view>

#include "pio/context.h"

namespace corvane {

// One PIO line of the second reading: an instruction word, or what else the line gave.
PioLineResult assemblePioLine(PioContext& context, const std::string& line);

// A first word that names a directive: such a line is never a label, in either reading.
bool isDirectiveWord(std::string_view first);

}  // namespace corvane
