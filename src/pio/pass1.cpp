#include "pio/pass1.h"

#include "core/text.h"
#include "pio/encoder.h"
#include "pio/layout.h"
#include "pio/operands.h"

namespace corvane {
namespace {

// A .define is only traced: its name is not taken up as a value.
void traceDefine(PioContext& context, const std::string& normal, WordCursor& words) {
    std::string name = nextWord(words);
    if (name == "public") name = nextWord(words);
    std::string value = nextWord(words);
    writeDebugLine(context.debugLog, normal);
    writeDebugLine(context.debugLog, name + " " + value);
}

// Values outside the hardware are ignored, as the line assembler rejects them.
void followLayout(PioContext& context, const LayoutDirective& layout) {
    if (!layoutValueInRange(layout)) return;
    followLayoutDirective(context.assembler, layout);
    const std::string value = std::to_string(layout.value);
    if (layout.kind == LayoutKind::PioBlock) writeDebugLine(context.debugLog, "PIO=" + value);
    if (layout.kind == LayoutKind::Machine) writeDebugLine(context.debugLog, "SM=" + value);
}

void recordLabelIfAny(PioAssembler& assembler, const std::string& cut) {
    if (!isPioLabelLine(cut)) return;
    auto address = static_cast<std::int32_t>(assembler.nextAddress[assembler.pio]);
    currentMachine(assembler).labels.push_back({toLowerAscii(withoutLeadingSpaces(cut)), address});
}

}  // namespace

void pass1Line(PioContext& context, const std::string& line) {
    PioAssembler& assembler = context.assembler;
    const std::string normal = normalizePioLine(line);
    const std::string cut = withoutPioComment(line);
    WordCursor words = wordCursorOf(normalizePioLine(cut));
    const std::string first = firstWord(words);
    const bool directive = first == ".define" || first == ".pio" || first == ".sm" || first == ".program" ||
                           first == ".origin";
    if (directive && first != ".define") writeDebugLine(context.debugLog, normal);

    if (first == ".define") traceDefine(context, normal, words);
    else if (std::optional<LayoutDirective> layout = layoutDirectiveOf(first, line)) followLayout(context, *layout);
    else if (first == ".program") assembler.pioProgramName = pioProgramNameOf(line);
    else if (first == ".word" || isInstructionWord(first)) ++assembler.nextAddress[assembler.pio];
    else recordLabelIfAny(assembler, cut);
}

}  // namespace corvane
