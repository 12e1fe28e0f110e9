// The error blocks of rejected PIO lines, with syntax help, in the error file.
#pragma once

#include <string>
#include <vector>

#include "pio/context.h"

namespace corvane {

// The lines of one error block: the marker, the body of the family, the closing rule.
// Mode 1 is an unresolved jump label, 0 every other error.
std::vector<std::string> pioErrorBlock(const std::string& family, const std::string& message,
                                       const std::string& value, int mode);
// Writes the block to the error file, adds its line to the diagnostics and counts the error.
void reportPioError(PioContext& context, const std::string& family, const std::string& message, const std::string& value,
                    int mode);
// Writes the offending source line, then its error block (mode 0).
void rejectPioLine(PioContext& context, std::string_view sourceLine, const std::string& family,
                   const std::string& message, const std::string& value);

}  // namespace corvane
