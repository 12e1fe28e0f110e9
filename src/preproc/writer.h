// The output writer: the comment rules of each run mode and the line map.
#pragma once

#include <string_view>

namespace corvane {

struct Run;

// Writes every CR LF terminated piece of lineText through writeOutputLine; text after
// the last CR LF stays in lineText.
void flushLineText(Run& run);
// The same, with the text after the last CR LF written as one more line.
void flushLineTextAsLines(Run& run);
// Applies the rules of the run mode to one line, given without its line end.
void writeOutputLine(Run& run, std::string_view line);
// The same for a line known to hold no 'target (nor so ''target), which spares it the
// search.
void writeLineWithoutTarget(Run& run, std::string_view line);

}  // namespace corvane
