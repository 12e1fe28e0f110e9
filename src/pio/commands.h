// The MMBasic commands generated for a PIO block.
#pragma once

#include <cstdint>
#include <string>

#include "pio/context.h"

namespace corvane {

// One summary line and one PIO PROGRAM LINE command for an assembled word.
void addProgramLine(PioAssembler& assembler, std::int64_t word, std::int64_t address, const std::string& listing);
// A .wrap_target, .wrap or label line kept as a ";" line among the commands.
void keepDirectiveLine(PioAssembler& assembler, const std::string& line);
// At #PIOEND of the second reading: the whole generated text of the block, which takes
// the line's place. In PIOCHECK mode the commands go to the check report too.
std::string finishPioBlock(PioContext& context);

}  // namespace corvane
