#include "pio/directives.h"

#include "driver/run.h"

namespace corvane {

// Not written yet: every line is accepted with nothing to emit.
std::int64_t assemblePioLine(Run&, const std::string&) { return pioAccepted; }

}  // namespace corvane
