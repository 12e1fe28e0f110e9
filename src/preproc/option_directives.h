// The directives that only set options: #ENDCODE, #DEBUG, #WINDELAY, #KEEPCOMMENTS,
// #PASSINCLUDES, #NOLIBRARY, #PASMCFG and #PIOSIM.
#pragma once

#include <string_view>

namespace corvane {

struct Run;

// The #WINDELAY number: decimal, "$" hexadecimal or "%" binary after an optional sign;
// reading stops at the first character that does not fit, and values below 1 give 50.
// A number too large saturates.
int windowDelayValue(std::string_view word);

// The usual rewrite of a directive line: a comment with its own empty line after it.
void commentOutLine(Run& run);

// The PIO error of each #PIOSIM line whose value is not 1 to 100,000, after the reading.
void reportBadSimulationLines(Run& run);

// #ENDCODE: true when the line ends the reading (it takes no further test).
bool takeEndCode(Run& run);
// Steps for #DEBUG to #PIOSIM, each rewriting its own line.
void applyOptionDirectives(Run& run);

}  // namespace corvane
