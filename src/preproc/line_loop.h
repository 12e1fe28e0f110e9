// The directive sequence that every source line runs through, and the restart of the
// reading.
#pragma once

namespace corvane {

struct Run;

void processSourceLine(Run& run);

// Reads the source again from its first line and empties the output and the line map.
// With keepLine the line in hand goes on with its text and number, and the count
// restarts after it.
void restartReading(Run& run, bool keepLine);

}  // namespace corvane
