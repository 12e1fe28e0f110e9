// .pio, .sm and .origin: the directives that place a program. Pass 1 and the line
// assembler read and follow them through these functions, so that both readings give
// every line the same address.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pio/pio_assembler.h"

namespace corvane {

enum class LayoutKind { PioBlock, Machine, Origin };

struct LayoutDirective {
    LayoutKind kind;
    std::int64_t value;  // .pio and .sm in the plain integer rule, .origin in the operand rule
};

// The layout directive that the line's first word names, with its value; none for any
// other line.
std::optional<LayoutDirective> layoutDirectiveOf(std::string_view first, std::string_view line);

// The largest value the hardware has: block 1, machine 3, address 31; the smallest is 0.
std::int64_t highestLayoutValue(LayoutKind kind);
bool layoutValueInRange(const LayoutDirective& directive);

// Selects the block (its address count back at 0) or the machine, or moves the current
// machine's origin and the address count to it. The value must be in range.
void followLayoutDirective(PioAssembler& assembler, const LayoutDirective& directive);

}  // namespace corvane
