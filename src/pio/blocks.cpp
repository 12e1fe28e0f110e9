#include "pio/blocks.h"

#include "driver/run.h"

namespace corvane {

// PIO blocks are not recognised yet: every line stays outside a block.
void handlePioBlockLine(Run&) {}
bool dispatchPioLine(Run& run) { return run.pio.inBlock; }
void resetPioReading(Run&) {}
void reportUnclosedPioBlock(Run&) {}

}  // namespace corvane
