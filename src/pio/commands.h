// The MMBasic commands generated for a PIO block.
#pragma once

#include <cstdint>
#include <string>

#include "pio/context.h"

namespace corvane {

// A line of a block in the second reading: assembled, and its word (a summary line and a
// PIO PROGRAM LINE command) or its kept line added to the block's commands. In PIOCHECK
// mode the check report lists the line too, unless it gave nothing or failed.
void assembleBlockLine(PioContext& context, const std::string& line);

// One summary line and one PIO PROGRAM LINE command for an assembled word.
void addProgramLine(PioAssembler& assembler, std::int64_t word, std::int64_t address, const std::string& listing);
// A .wrap_target, .wrap or label line kept as a ";" line among the commands.
void keepDirectiveLine(PioAssembler& assembler, const std::string& line);
// At #PIOEND of the second reading: the whole generated text of the block, which takes
// the line's place. In PIOCHECK mode the commands go to the check report too.
std::string finishPioBlock(PioContext& context);

}  // namespace corvane
