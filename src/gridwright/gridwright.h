// The array generator: turns an array configuration into an MMBasic CSub.
//
// A configuration is text with CR, LF or CR LF line ends:
//   line 1       "*" TYPE KIND NAME, e.g. "*integer sine tbl"; TYPE is integer, float or
//                byte (case ignored); KIND is accepted and not used; NAME names the CSub
//   ":" lines    options, accepted and not used
//   other lines  numbers separated by commas, spaces or tabs; an apostrophe starts a
//                comment to the end of the line, and empty lines are skipped
// Numbers are decimal (with an optional sign), "&H" or "$" hexadecimal, "&B" or "%"
// binary; float also takes decimal fractions and exponents, and reads hexadecimal and
// binary numbers as their value. integer takes -2147483648 to 4294967295, byte -128 to
// 255 (negative numbers as two's complement).
#pragma once

#include <string>
#include <string_view>

namespace corvane::gridwright {

// The whole program text, or, when the configuration cannot be used, an empty program
// and a one-line reason that names the configuration line.
struct Conversion {
    std::string program;
    std::string error;
};

// The program is "CSub NAME", the offset word 00000000 on a line of its own, the data
// words eight to a line (so line k of the data holds words 8k to 8k+7), and "End CSub",
// each line ending in CR LF. integer and float give one word per number, byte packs four
// numbers into a word with the first in the lowest byte, padding the last word with zeros.
Conversion convertConfiguration(std::string_view configuration);

}  // namespace corvane::gridwright
