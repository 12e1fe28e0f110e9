// Pass 1: labels, addresses and program layout, recorded in the first reading.
#pragma once

#include <string>

#include "pio/context.h"

namespace corvane {

void pass1Line(PioContext& context, const std::string& line);

}  // namespace corvane
