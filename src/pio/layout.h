// .pio, .sm and .origin, the directives that place a program, and labels: pass 1 and the
// line assembler read and follow them through these functions, so that both readings
// give every line the same address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pio/operands.h"
#include "pio/pio_assembler.h"
#include "pio/values.h"

namespace corvane {

enum class LayoutKind { PioBlock, Machine, Origin };

// The layout directive that a line's first word names, if any.
std::optional<LayoutKind> layoutKindOf(std::string_view first);

struct LayoutDirective {
    LayoutKind kind;
    std::int64_t value;
};

// The directive's value, from the words after its name; a missing value is 0. Only the
// defines above the line count, as pass 1 knows no others when it follows the line.
ValueReading layoutValue(const PioAssembler& assembler, WordCursor& words);

// The largest value the hardware has: block 1, machine 3, address 31; the smallest is 0.
// On the RP2350 block 2 too.
std::int64_t highestLayoutValue(LayoutKind kind, bool rp2350);
bool layoutValueInRange(const LayoutDirective& directive, bool rp2350);

// Selects the block (its address count back at 0) or the machine, or moves the current
// machine's origin and the address count to it. The value must be in range.
void followLayoutDirective(PioAssembler& assembler, const LayoutDirective& directive);

// The label that a line's text begins with, in lower case with its ":": the whole text
// when its first ":" is its last character («loop:», «my loop:»), or its first word when
// an instruction follows it («lp: out pins, 1»). "public" before either is dropped. The
// rest is the text of the instruction, empty for a label line.
struct LabelText {
    std::string label;
    std::string rest;
};
std::optional<LabelText> labelOfLine(std::string_view text);

}  // namespace corvane
