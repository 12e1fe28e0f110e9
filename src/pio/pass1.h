// Pass 1: labels, addresses and program layout, recorded in the first reading.
#pragma once

#include <string>

namespace corvane {

struct Run;

void pass1Line(Run& run, const std::string& line);

}  // namespace corvane
