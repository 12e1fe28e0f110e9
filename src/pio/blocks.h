// #PIOSTART and #PIOEND, and the dispatch of the lines between them.
#pragma once

namespace corvane {

struct Run;

void handlePioBlockLine(Run& run);
// Hands a line inside a PIO block to the assembler; false outside a block.
bool dispatchPioLine(Run& run);
// Every reading starts on PIO block 0, machine 0, at address 0, outside a block.
void resetPioReading(Run& run);
// After the last reading: a block left open is reported.
void reportUnclosedPioBlock(Run& run);

}  // namespace corvane
