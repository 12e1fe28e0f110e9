#include "pio/decoder.h"

#include "driver/run.h"

namespace corvane {
}  // namespace corvane
