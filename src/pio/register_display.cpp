#include "pio/register_display.h"

#include "driver/run.h"

namespace corvane {

// Not written yet: nothing is displayed.
std::int64_t showRegisterChange(Run&, RegisterKind, std::uint32_t, const std::string&, const std::string&) {
    return pioAccepted;
}

}  // namespace corvane
