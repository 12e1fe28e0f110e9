// #PIOSTART and #PIOEND, and the dispatch of the lines between them to the assembler.
#pragma once

namespace corvane {

struct Run;

void handlePioBlockLine(Run& run);
// Hands a line inside a PIO block to the assembler; false outside a block.
bool dispatchPioLine(Run& run);
// After the last reading: a block left open is reported.
void reportUnclosedPioBlock(Run& run);

}  // namespace corvane
