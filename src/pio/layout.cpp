/*
 * Recognises the directives that place a program, bounds their values and applies them to the
 * assembler's state, and splits labels from the text of a line. A directive's value must be
 * checked against the chip's limits before it is followed, because following it indexes the
 * per-block address counts unchecked.
 */
#include "pio/layout.h"

#include "core/text.h"
#include "pio/encoder.h"

namespace corvane {
namespace {

// The label ends at the first ":" of the line's first word, glued to its instruction or not
// («lp: out pins, 1», «f2:mov x, y»).
std::optional<LabelText> labelWithoutPublic(std::string_view text) {
    if (!text.empty() && text.find(':') == text.size() - 1) return LabelText{toLowerAscii(text), {}};
    const std::size_t colon = text.find(':');
    // A space before the first ":" means that it belongs to an operand, as in "mov x, ::y", and
    // not to a label.
    if (colon == 0 || colon == std::string_view::npos || text.substr(0, colon).find(' ') != std::string_view::npos)
        return std::nullopt;
    const std::string_view label = text.substr(0, colon + 1);
    const std::string_view rest = withoutOuterSpaces(text.substr(colon + 1));
    WordCursor words = wordCursorOf(rest);
    const std::string first = firstWord(words);
    if (first != ".word" && !isInstructionWord(first)) return std::nullopt;
    return LabelText{toLowerAscii(label), std::string(rest)};
}

}  // namespace

std::optional<LayoutKind> layoutKindOf(std::string_view first) {
    if (first == ".pio") return LayoutKind::PioBlock;
    if (first == ".sm") return LayoutKind::Machine;
    if (first == ".origin") return LayoutKind::Origin;
    return std::nullopt;
}

ValueReading layoutValue(const PioAssembler& assembler, WordCursor& words) {
    return takeValue({assembler, true}, words);
}

std::int64_t highestLayoutValue(LayoutKind kind, bool rp2350) {
    switch (kind) {
        case LayoutKind::PioBlock: return (rp2350 ? pioBlockCount : rp2040PioBlockCount) - 1;
        case LayoutKind::Machine: return machineCount - 1;
        case LayoutKind::Origin: return lastInstructionAddress;
    }
    return 0;
}

bool layoutValueInRange(const LayoutDirective& directive, bool rp2350) {
    return directive.value >= 0 && directive.value <= highestLayoutValue(directive.kind, rp2350);
}

// Each block has one address count. A .sm leaves it alone, so the machines of a block continue
// after one another, while .pio restarts it even for the block already selected. An .origin acts
// on the block and machine selected by then, so it must follow them.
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

std::optional<LabelText> labelOfLine(std::string_view text) {
    text = withoutOuterSpaces(text);
    // The space is part of the match, so "public: nop" has a label of its own, "public:".
    if (text.size() > 7 && toLowerAscii(text.substr(0, 7)) == "public ")
        if (std::optional<LabelText> label = labelWithoutPublic(withoutOuterSpaces(text.substr(7)))) return label;
    return labelWithoutPublic(text);
}

}  // namespace corvane
