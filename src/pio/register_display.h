// The bit picture of a register change, written to the error file with showregs.
#pragma once

#include <cstdint>
#include <string>

#include "pio/context.h"

namespace corvane {

enum class RegisterKind { ExecCtrl = 1, PinCtrl = 2, ShiftCtrl = 3 };

// Done when the display was written (showregs), Accepted otherwise.
PioLineKind showRegisterChange(PioContext& context, RegisterKind kind, std::uint32_t oldValue,
                               const std::string& label, std::string_view sourceLine);

}  // namespace corvane
