#include "pio/commands.h"

#include "driver/run.h"

namespace corvane {
}  // namespace corvane
