/*
 * Writes a register image before and after a change as two rows of 32 bits under a heading of bit
 * numbers. The old image comes from the caller and the new one from the current machine, so the
 * change must be stored before the call, or both rows show the same bits.
 */
#include "pio/register_display.h"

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
    // Reached only by a kind outside the three enumerators, as each of their cases returns.
    return "Internal fault - Unknown register passed To writeparmerro";
}

}  // namespace

PioLineKind showRegisterChange(PioContext& context, RegisterKind kind, std::uint32_t oldValue,
                               const std::string& label, std::string_view sourceLine) {
    if (!context.options.showRegs) return PioLineKind::Accepted;
    ErrorFile& report = context.errorFile;
    writeErrorLine(report, sourceLine);
    writeErrorLine(report, "3322222222221111111111 -Bits " + label);
    writeErrorLine(report, "10987654321098765432109876543210");
    writeErrorLine(report, bin32(oldValue));
    writeErrorLine(report, currentImageLine(currentMachine(context.assembler), kind));
    writeErrorLine(report, "");
    return PioLineKind::Done;
}

}  // namespace corvane
