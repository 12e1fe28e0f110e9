// The directive sequence that every source line runs through, and the start of a new
// reading of the source.
#pragma once

namespace corvane {

struct Run;

void processSourceLine(Run& run);

// Starts the output over for a new reading: the output, the line map and the rules go,
// and the PIO reading starts from its first block. The reading loop is asked to read the
// source again from its first line once the line in hand is done.
void restartReading(Run& run);

}  // namespace corvane
