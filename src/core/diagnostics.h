// Errors in the form compilers give them, one line each: "FILE:LINE: error: MESSAGE",
// which editors' problem matchers, vim's quickfix list and Emacs's compilation mode read
// and jump to. The console shows them on standard error; windows do not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

struct Diagnostics {
    std::string text;  // the lines so far, each ended by "\n"
};

// The line for an error on line `line` (from 1) of `file`. The message's runs of
// spaces, tabs and line ends become one space, so that the line stays one line.
std::string diagnosticLine(std::string_view file, std::int64_t line, std::string_view message);
void addDiagnostic(Diagnostics& diagnostics, std::string_view file, std::int64_t line, std::string_view message);
// The same as a warning: "FILE:LINE: warning: MESSAGE".
void addWarning(Diagnostics& diagnostics, std::string_view file, std::int64_t line, std::string_view message);

}  // namespace corvane
