#include "pio/register_display.h"

#include "driver/run.h"

namespace corvane {
}  // namespace corvane
