// The MMBasic commands generated for a PIO block.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct Run;

// One summary line and one PIO PROGRAM LINE command for an assembled word.
void addProgramLine(Run& run, std::int64_t word, std::int64_t address, const std::string& listing);
// A .wrap_target, .wrap or label line kept as a ";" line among the commands.
void keepDirectiveLine(Run& run, const std::string& line);
// At #PIOEND of the second reading: the whole generated block into lineText.
void finishPioBlock(Run& run);

}  // namespace corvane
