// The SDK 2.x configuration directives (.in, .out, .set, .fifo, .mov_status, .clock_div):
// each sets the fields of the register images that the SDK's default configuration of the
// program would set, in the layout of the source's chip.
#pragma once

#include <optional>
#include <string_view>

#include "pio/context.h"
#include "pio/encoder.h"

namespace corvane {

bool isSdkConfigDirective(std::string_view first);
// The line's result when its first word is one of them; they must precede the program's
// first instruction.
std::optional<PioLineKind> assembleSdkConfigDirective(PioContext& context, PioLine& line, std::string_view first);

}  // namespace corvane
