#include "pio/pass1.h"

#include "driver/run.h"
#include "driver/working_files.h"
#include "pio/encoder.h"
#include "pio/operands.h"
#include "preproc/text.h"

namespace corvane {
namespace {

void recordDefine(Run& run, const std::string& normal, WordCursor& words) {
    std::string name = nextWord(words);
    if (name == "public") name = nextWord(words);
    std::string value = nextWord(words);
    run.pio.defines.push_back({name, value});
    writeDebugLine(run, normal);
    writeDebugLine(run, name + " " + value);
}

// .pio and .sm values outside the hardware are ignored, as the line assembler
// rejects them.
void selectBlock(Run& run, const std::string& line) {
    std::int64_t value = integerValue(directiveValueText(line));
    if (value < 0 || value >= pioBlockCount) return;
    run.pio.pio = static_cast<int>(value);
    writeDebugLine(run, "PIO=" + std::to_string(value));
    run.pio.nextAddress[value] = 0;
}

void selectMachine(Run& run, const std::string& line) {
    std::int64_t value = integerValue(directiveValueText(line));
    if (value < 0 || value >= machineCount) return;
    run.pio.sm = static_cast<int>(value);
    writeDebugLine(run, "SM=" + std::to_string(value));
}

// .origin moves the address count as in the second reading, so labels after it get
// the addresses their instructions will have.
void setOrigin(Run& run, const std::string& line) {
    std::int32_t origin = operandValue(directiveValueText(line));
    if (origin < 0 || origin > 31) return;
    currentMachine(run.pio).origin = origin;
    run.pio.nextAddress[run.pio.pio] = origin;
}

void recordLabelIfAny(Run& run, const std::string& cut) {
    if (!isPioLabelLine(cut)) return;
    auto address = static_cast<std::int32_t>(run.pio.nextAddress[run.pio.pio]);
    currentMachine(run.pio).labels.push_back({toLowerAscii(withoutLeadingSpaces(cut)), address});
}

}  // namespace

void pass1Line(Run& run, const std::string& line) {
    const std::string normal = normalizePioLine(line);
    const std::string cut = withoutPioComment(line);
    WordCursor words = wordCursorOf(normalizePioLine(cut));
    const std::string first = firstWord(words);
    const bool directive = first == ".define" || first == ".pio" || first == ".sm" || first == ".program" ||
                           first == ".origin";
    if (directive && first != ".define") writeDebugLine(run, normal);

    if (first == ".define") recordDefine(run, normal, words);
    else if (first == ".pio") selectBlock(run, line);
    else if (first == ".sm") selectMachine(run, line);
    else if (first == ".program") run.pio.pioProgramName = pioProgramNameOf(line);
    else if (first == ".origin") setOrigin(run, line);
    else if (first == ".word" || isInstructionWord(first)) ++run.pio.nextAddress[run.pio.pio];
    else recordLabelIfAny(run, cut);
}

}  // namespace corvane
