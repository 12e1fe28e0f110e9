// #PIOSTART and #PIOEND, and the dispatch of the lines between them.
#pragma once

namespace corvane {

struct Run;

void handlePioBlockLine(Run& run);
// Hands a line inside a PIO block to the assembler; false outside a block.
bool dispatchPioLine(Run& run);

}  // namespace corvane
