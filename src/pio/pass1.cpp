#include "pio/pass1.h"

#include "core/text.h"
#include "pio/directives.h"
#include "pio/encoder.h"
#include "pio/layout.h"
#include "pio/operands.h"
#include "pio/readings.h"
#include "pio/values.h"

namespace corvane {
namespace {

// Defines are recorded in the first reading, so that a name can be used above its line.
void recordDefineLine(PioContext& context, const std::string& normal, const WordCursor& words) {
    const DefineText define = defineTextOf(words);
    if (isDefineName(define.name)) recordDefine(context.assembler, define, context.lineNumber);
    writeDebugLine(context.debugLog, normal);
    writeDebugLine(context.debugLog, define.name + " " + define.expression);
}

// Values outside the hardware, or that cannot be read, are ignored, as the line
// assembler rejects them. Block 2 is followed: whether the source targets the RP2350,
// which has it, is known only at the end of this reading.
void followLayout(PioContext& context, LayoutKind kind, WordCursor& words) {
    const ValueReading value = layoutValue(context.assembler, words);
    const LayoutDirective layout{kind, value.value};
    if (value.state == ValueState::Fault || !layoutValueInRange(layout, true)) return;
    followLayoutDirective(context.assembler, layout);
    const std::string text = std::to_string(layout.value);
    if (kind == LayoutKind::PioBlock) writeDebugLine(context.debugLog, "PIO=" + text);
    if (kind == LayoutKind::Machine) writeDebugLine(context.debugLog, "SM=" + text);
}

// An instruction or .word takes the next address, a label is recorded at it; after
// .decode neither counts, as the line assembler then assembles neither.
void placeLine(PioAssembler& assembler, const std::string& text, const std::string& first, std::int64_t line) {
    if (first == ".word" || isInstructionWord(first)) {
        notePass1Word(assembler);
        ++assembler.nextAddress[assembler.pio];
    } else if (std::optional<LabelText> label = labelOfLine(text)) {
        recordLabel(assembler, label->label, line);
        if (label->rest.empty()) return;
        notePass1Word(assembler);
        ++assembler.nextAddress[assembler.pio];
    }
}

}  // namespace

void pass1Line(PioContext& context, const std::string& line) {
    PioAssembler& assembler = context.assembler;
    const std::string& text = pioLineText(context.assembler, line, context.lineNumber);
    WordCursor& words = assembler.lineWords;
    restartCursor(words, text);
    const std::string first = firstWord(words);
    const std::optional<LayoutKind> layout = layoutKindOf(first);
    const bool traced = (layout || first == ".program") && context.debugLog.file;
    if (traced) writeDebugLine(context.debugLog, normalizePioLine(line));

    if (first == ".define") {
        recordDefineLine(context, normalizePioLine(line), words);
    } else if (layout) {
        followLayout(context, *layout, words);
    } else if (first == ".program") {
        startPioProgram(assembler, line);
    } else if (first == ".decode") {
        assembler.decodeMode = true;
    } else if (first == ".pio_version") {
        if (pioVersionOf({assembler, true}, words) == 1) assembler.versionOneSeen = true;
    } else if (!assembler.decodeMode && !isDirectiveWord(first)) {
        placeLine(assembler, text, first, context.lineNumber);
    }
    finishPioLineText(assembler);
}

}  // namespace corvane
