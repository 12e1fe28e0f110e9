#include "pio/errors.h"

#include "driver/run.h"

namespace corvane {
}  // namespace corvane
