// The directive sequence that every source line runs through, and the start of a new
// reading of the source.
#pragma once

#include <string_view>

#include "core/text.h"

namespace corvane {

struct Run;

// Every key that a directive looks for at the start of a line begins with '#', and
// 'target with an apostrophe and a t.
inline constexpr char directiveMark = '#';
inline constexpr char targetMark = '\'';
inline constexpr char targetLetter = 't';

// One line of the source, without its line end, as markedLineAt takes it with the
// directive mark and the target mark and letter. A line that no directive test can change goes to
// the writer straight from the source's text, any other is copied into the line in hand
// and goes through processSourceLine.
void takeSourceLine(Run& run, const MarkedLine& line);
// The directive sequence on the line in hand.
void processSourceLine(Run& run);

// Starts the output over for a new reading: the output, the line map and the rules go,
// and the PIO reading starts from its first block. The reading loop is asked to read the
// source again from its first line once the line in hand is done.
void restartReading(Run& run);

}  // namespace corvane
