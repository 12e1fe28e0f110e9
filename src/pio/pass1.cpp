#include "pio/pass1.h"

#include "driver/run.h"

namespace corvane {
}  // namespace corvane
