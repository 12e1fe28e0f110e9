#include "pio/directives.h"

#include "driver/run.h"

namespace corvane {
}  // namespace corvane
