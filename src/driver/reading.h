// The reading loop: every line of the source through the directive sequence, again
// from its first line when the lines ask for it.
#pragma once

#include <optional>
#include <string>

namespace corvane {

struct Run;

// Reads the source, once for the whole run; none when it is read, else why it cannot be
// (empty when there is no such file). The readings are then empty.
std::optional<std::string> openSource(Run& run);

// Reads the source to its end or to #ENDCODE. A second reading follows when a PIO block
// needs one, and it stops again at the same #ENDCODE; a line that asks for a restart
// (#ESP_CLIPBOARD) has the source read again from its first line once it is done. Both
// read the text that openSource read; it is let go at the end.
void readSource(Run& run);

}  // namespace corvane
