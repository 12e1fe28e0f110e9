// The bit picture of a register change, written to the error file with showregs.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct Run;

enum class RegisterKind { ExecCtrl = 1, PinCtrl = 2, ShiftCtrl = 3 };

// pioDone when the display was written (showregs), pioAccepted otherwise.
std::int64_t showRegisterChange(Run& run, RegisterKind kind, std::uint32_t oldValue, const std::string& label,
                                const std::string& sourceLine);

}  // namespace corvane
