#include "pio/layout.h"

#include "pio/operands.h"

namespace corvane {

std::optional<LayoutDirective> layoutDirectiveOf(std::string_view first, std::string_view line) {
    if (first == ".pio") return LayoutDirective{LayoutKind::PioBlock, integerValue(directiveValueText(line))};
    if (first == ".sm") return LayoutDirective{LayoutKind::Machine, integerValue(directiveValueText(line))};
    if (first == ".origin") return LayoutDirective{LayoutKind::Origin, operandValue(directiveValueText(line))};
    return std::nullopt;
}

std::int64_t highestLayoutValue(LayoutKind kind) {
    switch (kind) {
        case LayoutKind::PioBlock: return pioBlockCount - 1;
        case LayoutKind::Machine: return machineCount - 1;
        case LayoutKind::Origin: return lastInstructionAddress;
    }
    return 0;
}

bool layoutValueInRange(const LayoutDirective& directive) {
    return directive.value >= 0 && directive.value <= highestLayoutValue(directive.kind);
}

void followLayoutDirective(PioAssembler& assembler, const LayoutDirective& directive) {
    switch (directive.kind) {
        case LayoutKind::PioBlock:
            assembler.pio = static_cast<int>(directive.value);
            assembler.nextAddress[directive.value] = 0;
            break;
        case LayoutKind::Machine: assembler.sm = static_cast<int>(directive.value); break;
        case LayoutKind::Origin:
            currentMachine(assembler).origin = directive.value;
            assembler.nextAddress[assembler.pio] = directive.value;
            break;
    }
}

}  // namespace corvane
