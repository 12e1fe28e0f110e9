#include "pio/decoder.h"

#include "driver/run.h"

namespace corvane {

// Not written yet: words decode to nothing.
std::string decodePioWord(Run&, std::int64_t) { return {}; }
std::string labelForAddress(const Run&, std::int64_t address) { return std::to_string(address); }
std::string listingText(Run&, std::int64_t, const std::string&) { return "\r\n"; }

}  // namespace corvane
