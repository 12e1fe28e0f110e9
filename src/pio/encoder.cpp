#include "pio/encoder.h"

#include "driver/run.h"

namespace corvane {
}  // namespace corvane
