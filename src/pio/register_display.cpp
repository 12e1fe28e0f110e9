#include "pio/register_display.h"

#include "driver/run.h"
#include "driver/working_files.h"

namespace corvane {
namespace {

// Most significant bit first, so that bit 31 stands under the first heading column.
std::string bin32(std::uint32_t value) {
    std::string digits(32, '0');
    for (int bit = 0; bit < 32; ++bit)
        if (value & (std::uint32_t{1} << bit)) digits[31 - bit] = '1';
    return digits;
}

std::string currentImageLine(const PioMachine& machine, RegisterKind kind) {
    switch (kind) {
        case RegisterKind::ExecCtrl: return bin32(machine.execctrl) + "(EXECCTRL)";
        case RegisterKind::PinCtrl: return bin32(machine.pinctrl) + "(PINCTRL)";
        case RegisterKind::ShiftCtrl: return bin32(machine.shiftctrl) + "(SHIFTCTRL)";
    }
    return "Internal fault - Unknown register passed To writeparmerro";
}

}  // namespace

std::int64_t showRegisterChange(Run& run, RegisterKind kind, std::uint32_t oldValue, const std::string& label,
                                const std::string& sourceLine) {
    if (!run.pasm.showRegs) return pioAccepted;
    writeErrorLine(run, sourceLine);
    writeErrorLine(run, "3322222222221111111111 -Bits " + label);
    writeErrorLine(run, "10987654321098765432109876543210");
    writeErrorLine(run, bin32(oldValue));
    writeErrorLine(run, currentImageLine(currentMachine(run.pio), kind));
    writeErrorLine(run, "");
    return pioDone;
}

}  // namespace corvane
