#include "pio/pass1.h"

#include "driver/run.h"

namespace corvane {

// Not written yet: nothing is recorded.
void pass1Line(Run&, const std::string&) {}

}  // namespace corvane
