// Reading the source file line by line, for each reading of the run.
#pragma once

namespace corvane {

struct Run;

// Reads sourcePath from its first line; false when it cannot be read (the reading is
// then empty).
bool openSource(Run& run);
// Lets the text of the reading go.
void closeSource(Run& run);
bool sourceAtEnd(const Run& run);
// Puts the next source line into lineText; false at the end.
bool readSourceLine(Run& run);

}  // namespace corvane
