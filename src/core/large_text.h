// Room for the run's largest texts (the source, the output) made at once, on the
// system's large pages where it has them.
#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// Reserves room for `size` bytes. Where the system offers large pages and the room is
// large, it asks for them: a text of tens of megabytes then costs a few hundred page
// faults instead of tens of thousands. A system that says no leaves the room as it is.
void reserveLargeText(std::string& text, std::size_t size);

}  // namespace corvane
