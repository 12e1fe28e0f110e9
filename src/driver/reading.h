// The reading loop: every line of the source through the directive sequence, again
// from its first line when the lines ask for it.
#pragma once

namespace corvane {

struct Run;

// Reads the source for a reading from its first line; false when it cannot be read (the
// reading is then empty).
bool openSource(Run& run);

// Reads the source to its end or to #ENDCODE. A second reading follows when a PIO block
// needs one, and it stops again at the same #ENDCODE; a line that asks for a restart
// (#ESP_CLIPBOARD) has the source read again from its first line once it is done. The
// text of the source is let go at the end.
void readSource(Run& run);

}  // namespace corvane
