// #PIOSTART and #PIOEND, and the dispatch of the lines between them to the assembler.
#pragma once

namespace corvane {

struct Run;

// A line of a "% lang {" ... "%}" block inside a PIO block is code for another language:
// no PIO line and no directive, skipped whole; false for any other line.
bool takeForeignCodeLine(Run& run);
void handlePioBlockLine(Run& run);
// Hands a line inside a PIO block to the assembler; false outside a block.
bool dispatchPioLine(Run& run);
// After the last reading: a block left open is reported, and so is every label that
// the first reading met and the second did not.
void reportPioReadingEnd(Run& run);

}  // namespace corvane
