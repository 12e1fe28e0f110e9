#include "pio/directives.h"

#include "driver/run.h"
#include "driver/working_files.h"
#include "pio/encoder.h"
#include "pio/errors.h"
#include "pio/operands.h"
#include "pio/register_display.h"
#include "preproc/text.h"

namespace corvane {
namespace {

// The image with the field of width bits at lowBit replaced by value: a directive
// given twice replaces its field, and no value reaches a neighbouring field.
std::uint32_t withField(std::uint32_t image, int lowBit, int width, std::int64_t value) {
    const std::uint32_t mask = ((std::uint32_t{1} << width) - 1) << lowBit;
    return (image & ~mask) | ((static_cast<std::uint32_t>(value) << lowBit) & mask);
}

std::uint32_t& registerImage(PioMachine& machine, RegisterKind kind) {
    if (kind == RegisterKind::ExecCtrl) return machine.execctrl;
    if (kind == RegisterKind::PinCtrl) return machine.pinctrl;
    return machine.shiftctrl;
}

// The value of a directive, in the directive's own number rule.
std::int64_t operandDirectiveValue(const PioLine& line) { return operandValue(directiveValueText(line.source)); }
std::int64_t integerDirectiveValue(const PioLine& line) { return integerValue(directiveValueText(line.source)); }

// True when the value lies outside lowest..highest; the line is then rejected with the
// directive's name and the value, and the allowed range as the detail.
bool rejectedOutOfRange(Run& run, const PioLine& line, const std::string& name, std::int64_t value,
                        std::int64_t lowest, std::int64_t highest, const std::string& range) {
    if (value >= lowest && value <= highest) return false;
    rejectPioLine(run, line.source, "DIR", name + " Invalid Value " + std::to_string(value), range);
    return true;
}

std::int64_t setProgramName(Run& run, PioLine& line) {
    run.pio.pioProgramName = pioProgramNameOf(line.source);
    writeErrorLine(run, "\r\n'" + std::string(32, '-') + "Start of PIO Source Code " + std::string(45, '-'));
    return pioAccepted;
}

std::int64_t selectPioBlock(Run& run, PioLine& line) {
    std::int64_t block = integerDirectiveValue(line);
    if (rejectedOutOfRange(run, line, ".pio", block, 0, pioBlockCount - 1, "0-1")) return pioDone;
    run.pio.pio = static_cast<int>(block);
    run.pio.nextAddress[block] = 0;
    return pioAccepted;
}

std::int64_t selectMachine(Run& run, PioLine& line) {
    std::int64_t sm = integerDirectiveValue(line);
    if (rejectedOutOfRange(run, line, ".sm", sm, 0, machineCount - 1, "0-3")) return pioDone;
    run.pio.sm = static_cast<int>(sm);
    PioMachine& machine = currentMachine(run.pio);
    machine.noStart = false;
    machine.wrapTarget = 0;
    machine.wrap = 0;
    machine.origin = 0;
    return pioAccepted;
}

std::int64_t setOrigin(Run& run, PioLine& line) {
    std::int64_t origin = operandDirectiveValue(line);
    if (rejectedOutOfRange(run, line, ".origin", origin, 0, 31, "0-31")) return pioDone;
    currentMachine(run.pio).origin = origin;
    run.pio.nextAddress[run.pio.pio] = origin;
    return pioAccepted;
}

std::int64_t setFrequency(Run& run, PioLine& line) {
    currentMachine(run.pio).frequency = operandDirectiveValue(line);
    return pioAccepted;
}

std::int64_t setNoStart(Run& run, PioLine&) {
    currentMachine(run.pio).noStart = true;
    return pioDone;
}

// The loop starts at the next instruction's address, which must lie in the instruction
// memory like the wrap itself. The line is kept in the generated text whatever the
// register display did.
std::int64_t setWrapTarget(Run& run, PioLine& line) {
    PioMachine& machine = currentMachine(run.pio);
    const std::int64_t target = run.pio.nextAddress[run.pio.pio];
    if (target > 31) {
        rejectPioLine(run, line.source, "GEN", ".wrap_target resolves to > 31", std::to_string(target));
        return pioDone;
    }
    machine.wrapTarget = target;
    const std::string address = std::to_string(machine.wrapTarget);
    writeDebugLine(run, ".wrap_target " + address);
    const std::uint32_t before = machine.execctrl;
    machine.execctrl = withField(machine.execctrl, 7, 5, machine.wrapTarget);
    showRegisterChange(run, RegisterKind::ExecCtrl, before, "11-7 wrap target " + address, line.source);
    return pioKeepLine;
}

// The loop ends at the last instruction before the directive.
std::int64_t setWrap(Run& run, PioLine& line) {
    const std::int64_t wrap = run.pio.nextAddress[run.pio.pio] - 1;
    if (wrap > 31 || wrap < 0) {
        rejectPioLine(run, line.source, "GEN", wrap > 31 ? ".wrap resolves to > 31" : ".wrap resolves to < 0",
                      std::to_string(wrap));
        return pioDone;
    }
    PioMachine& machine = currentMachine(run.pio);
    machine.wrap = wrap;
    const std::uint32_t before = machine.execctrl;
    machine.execctrl = withField(machine.execctrl, 12, 5, wrap);
    showRegisterChange(run, RegisterKind::ExecCtrl, before, "16-12 wrap " + std::to_string(wrap), line.source);
    return pioKeepLine;
}

// «.side_set N [opt] [pindirs]». N counts the enable bit when opt is given, so an
// optional side-set needs at least 2. SIDESET_COUNT, SIDE_EN and SIDE_PINDIR are all
// set by each .side_set line, so an earlier one leaves nothing behind.
std::int64_t setSideSet(Run& run, PioLine& line) {
    const std::string countWord = nextWord(line.words);
    const std::int64_t count = operandValue(countWord);
    if (count > 5 || count < 0) {
        rejectPioLine(run, line.source, "GEN", ".side_set has range 0-5 Invalid value ", countWord);
        return pioDone;
    }
    const std::string third = nextWord(line.words);
    const bool optional = third == "opt";
    if (optional && count < 2) {
        rejectPioLine(run, line.source, "SIDE", ".SIDE_SET x opt  must be at least 2 when OPT is used",
                      std::to_string(count));
        return pioDone;
    }
    const bool pindirs = (optional ? nextWord(line.words) : third) == "pindirs";

    PioMachine& machine = currentMachine(run.pio);
    run.pio.sideSetCount = count;
    const std::uint32_t pinctrlBefore = machine.pinctrl;
    machine.pinctrl = withField(machine.pinctrl, 29, 3, count);
    std::int64_t result = showRegisterChange(run, RegisterKind::PinCtrl, pinctrlBefore, "31:29", line.source);
    machine.execctrl = withField(machine.execctrl, 30, 1, optional);
    const std::uint32_t execctrlBefore = machine.execctrl;
    machine.execctrl = withField(machine.execctrl, 29, 1, pindirs);
    if (pindirs) result = showRegisterChange(run, RegisterKind::ExecCtrl, execctrlBefore, "29 PINDIRS", line.source);
    return result;
}

using DirectiveHandler = std::int64_t (*)(Run&, PioLine&);

struct NamedDirective {
    const char* name;
    DirectiveHandler handle;
};

const NamedDirective namedDirectives[] = {
    {".program", setProgramName}, {".pio", selectPioBlock},        {".sm", selectMachine},
    {".origin", setOrigin},       {".frequency", setFrequency},    {".nostart", setNoStart},
    {".wrap_target", setWrapTarget}, {".wrap", setWrap},           {".side_set", setSideSet},
    {".decode", decodeDirective},
};

enum class StoredValue { AsGiven, ThresholdOf32AsZero, AlwaysOne };

// A directive that sets one field of a register image from its value.
struct RegisterDirective {
    const char* name;
    RegisterKind kind;
    int lowBit, width;
    const char* label;         // for the register display
    std::int64_t highest;      // the lowest allowed value is 0
    const char* range;         // the allowed values as reported; null: any value is taken
    StoredValue stored = StoredValue::AsGiven;
    std::int64_t PioAssembler::*pinField = nullptr;  // the pin field that keeps the value too
};

// The thresholds take 0 to 32, and 32 is stored as 0, which the hardware reads as 32.
const RegisterDirective registerDirectives[] = {
    {".jmp_pin", RegisterKind::ExecCtrl, 24, 5, "28-24 JMP_PIN", 31, "0-31"},
    {".out_en_sel", RegisterKind::ExecCtrl, 19, 5, "23-19 OUT_EN_SEL", 31, "0-31"},
    {".inline_out_en", RegisterKind::ExecCtrl, 18, 1, "18 INLINE_OUT_EN", 1, "0-1"},
    {".out_sticky", RegisterKind::ExecCtrl, 17, 1, "17 OUT_STICKY", 1, "0-1"},
    {".status_sel", RegisterKind::ExecCtrl, 4, 1, "4 STATUS_SEL", 1, "0-1"},
    {".status_n", RegisterKind::ExecCtrl, 0, 4, "3:0 STATUS_N", 15, "0-15"},
    {".sideset_base", RegisterKind::PinCtrl, 10, 5, "14-10 SIDESET_BASE", 31, "0-31", StoredValue::AsGiven,
     &PioAssembler::sideSetBase},
    {".set_count", RegisterKind::PinCtrl, 26, 3, "28:26 SET_COUNT", 5, "0-5", StoredValue::AsGiven,
     &PioAssembler::setCount},
    {".set_base", RegisterKind::PinCtrl, 5, 5, "9:5 SET_BASE", 31, "0-31", StoredValue::AsGiven,
     &PioAssembler::setBase},
    {".out_count", RegisterKind::PinCtrl, 20, 6, "25:20 OUT_COUNT", 32, "0-32", StoredValue::AsGiven,
     &PioAssembler::outCount},
    {".out_base", RegisterKind::PinCtrl, 0, 5, "4:0 OUT_BASE", 31, "0-31", StoredValue::AsGiven,
     &PioAssembler::outBase},
    {".in_base", RegisterKind::PinCtrl, 15, 5, "19:15 IN_BASE", 31, "0-31", StoredValue::AsGiven,
     &PioAssembler::inBase},
    {".push_threshold", RegisterKind::ShiftCtrl, 20, 5, "24:20 PUSH_THRESHOLD", 32, "1-32",
     StoredValue::ThresholdOf32AsZero},
    {".pull_threshold", RegisterKind::ShiftCtrl, 25, 5, "29:25 PULL_THRESHOLD", 32, "1-32",
     StoredValue::ThresholdOf32AsZero},
    {".autopush", RegisterKind::ShiftCtrl, 16, 1, "16 AUTOPUSH", 1, "0-1"},
    {".autopull", RegisterKind::ShiftCtrl, 17, 1, "17 AUTOPULL", 1, "0-1"},
    {".in_shiftdir", RegisterKind::ShiftCtrl, 18, 1, "18 IN_SHIFTDIR", 1, "0-1"},
    {".out_shiftdir", RegisterKind::ShiftCtrl, 19, 1, "19 OUT_SHIFTDIR", 1, "0-1"},
    {".fjoin_rx", RegisterKind::ShiftCtrl, 31, 1, "31 FJOIN_RX", 0, nullptr, StoredValue::AlwaysOne},
    {".fjoin_tx", RegisterKind::ShiftCtrl, 30, 1, "30 FJOIN_TX", 0, nullptr, StoredValue::AlwaysOne},
};

std::int64_t storedFieldValue(const RegisterDirective& directive, std::int64_t value) {
    if (directive.stored == StoredValue::AlwaysOne) return 1;
    if (directive.stored == StoredValue::ThresholdOf32AsZero && value == 32) return 0;
    return value;
}

std::int64_t setRegisterField(Run& run, const PioLine& line, const RegisterDirective& directive) {
    const std::int64_t value = operandDirectiveValue(line);
    if (directive.range &&
        rejectedOutOfRange(run, line, directive.name, value, 0, directive.highest, directive.range))
        return pioDone;
    if (directive.pinField) run.pio.*directive.pinField = value;
    std::uint32_t& image = registerImage(currentMachine(run.pio), directive.kind);
    const std::uint32_t before = image;
    image = withField(image, directive.lowBit, directive.width, storedFieldValue(directive, value));
    return showRegisterChange(run, directive.kind, before, directive.label, line.source);
}

// A first word that names nothing: a label line is kept, .define lines and words
// beginning with ";" are accepted, anything else is a misspelling that would
// otherwise drop the line and shift every later address.
std::int64_t assembleUnmatchedLine(Run& run, const PioLine& line, const std::string& cut, const std::string& first) {
    if (run.pio.decodeMode) return pioDone;
    if (isPioLabelLine(cut)) return pioKeepLine;
    if (first == ".define" || first.starts_with(';')) return pioAccepted;
    rejectPioLine(run, line.source, "GEN", "unknown instruction or directive", first);
    return pioDone;
}

}  // namespace

std::int64_t assemblePioLine(Run& run, const std::string& line) {
    const std::string cut = withoutPioComment(line);
    PioLine pioLine{line, normalizePioLine(cut), {}};
    if (pioLine.normal.empty()) return pioNothing;
    pioLine.words = wordCursorOf(pioLine.normal);
    const std::string first = firstWord(pioLine.words);
    if (first == ";") return pioNothing;
    if (first == ".word" || isInstructionWord(first)) return assembleInstruction(run, pioLine, first);
    for (const NamedDirective& directive : namedDirectives)
        if (first == directive.name) return directive.handle(run, pioLine);
    for (const RegisterDirective& directive : registerDirectives)
        if (first == directive.name) return setRegisterField(run, pioLine, directive);
    return assembleUnmatchedLine(run, pioLine, cut, first);
}

}  // namespace corvane
