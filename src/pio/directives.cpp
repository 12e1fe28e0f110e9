#include "pio/directives.h"

#include "core/text.h"
#include "pio/encoder.h"
#include "pio/errors.h"
#include "pio/layout.h"
#include "pio/operands.h"
#include "pio/readings.h"
#include "pio/register_display.h"
#include "pio/registers.h"
#include "pio/sdk_config.h"
#include "pio/values.h"

namespace corvane {
namespace {

std::uint32_t& registerImage(PioMachine& machine, RegisterKind kind) {
    if (kind == RegisterKind::ExecCtrl) return machine.execctrl;
    if (kind == RegisterKind::PinCtrl) return machine.pinctrl;
    return machine.shiftctrl;
}

// The value of a directive in the rule; a missing value is 0, one that cannot be read is
// reported and gives none.
std::optional<std::int64_t> directiveValue(PioContext& context, PioLine& line) {
    const ValueReading reading = takeValue(scopeOf(context), line.words);
    if (reading.state != ValueState::Fault) return reading.value;
    rejectPioLine(context, line.source, "GEN", reading.fault, reading.detail);
    return std::nullopt;
}

// Rejects the line with the directive's name and the value, and the allowed range as
// the detail.
PioLineKind rejectOutOfRange(PioContext& context, const PioLine& line, const std::string& name, std::int64_t value,
                             const std::string& range) {
    rejectPioLine(context, line.source, "DIR", name + " Invalid Value " + std::to_string(value), range);
    return PioLineKind::Done;
}

// With pioasm's rule each program has its own side-set: one without .side_set has none,
// whatever the program before it on the machine had.
void forgetSideSet(PioMachine& machine) {
    machine.pinctrl = withField(machine.pinctrl, pinctrl::sideSetCount, 0);
    machine.execctrl = withField(machine.execctrl, execctrl::sideEnable, 0);
    machine.execctrl = withField(machine.execctrl, execctrl::sideDirection, 0);
}

// With pioasm's rules a directive that configures the program stands before its first
// instruction, as the SDK's assembler asks.
bool rejectedAfterInstructions(PioContext& context, const PioLine& line, const std::string& directive) {
    if (!context.options.pioasm || !context.assembler.firstWordAddress) return false;
    rejectPioLine(context, line.source, "GEN", directive + " must precede any program instructions", directive);
    return true;
}

PioLineKind setProgramName(PioContext& context, PioLine& line) {
    startPioProgram(context.assembler, line.source);
    PioAssembler& assembler = context.assembler;
    // The programs of a pasted file after its first start from the SDK's default
    // configuration, the registers' reset values; the first keeps what came before it.
    if (context.options.pioasm && assembler.programSerial > 1) startWithResetRegisters(assembler);
    if (context.options.pioasm) forgetSideSet(currentMachine(assembler));
    if (context.options.pioasm && !assembler.programNames.insert(toLowerAscii(assembler.pioProgramName)).second) {
        rejectPioLine(context, line.source, "GEN", "program already exists in this block", assembler.pioProgramName);
        return PioLineKind::Done;
    }
    writeErrorLine(context.errorFile, "\r\n'" + std::string(32, '-') + "Start of PIO Source Code " + std::string(45, '-'));
    return PioLineKind::Accepted;
}

// A new machine starts without its .nostart, wrap and origin.
void startMachine(PioMachine& machine) {
    machine.noStart = false;
    machine.wrapTarget = 0;
    machine.wrap = 0;
    machine.origin = 0;
}

PioLineKind followLayout(PioContext& context, PioLine& line, const std::string& name, LayoutKind kind) {
    // Followed all the same, as pass 1 follows it, so that no label moves.
    const bool misplaced = kind == LayoutKind::Origin && rejectedAfterInstructions(context, line, name);
    const ValueReading value = layoutValue(context.assembler, line.words);
    if (value.state == ValueState::Fault) {
        rejectPioLine(context, line.source, "GEN", value.fault, value.detail);
        return PioLineKind::Done;
    }
    const LayoutDirective layout{kind, value.value};
    const bool rp2350 = targetsRp2350(context.options.rp2350, context.assembler);
    if (!layoutValueInRange(layout, rp2350))
        return rejectOutOfRange(context, line, name, layout.value, "0-" + std::to_string(highestLayoutValue(kind, rp2350)));
    followLayoutDirective(context.assembler, layout);
    if (kind == LayoutKind::Machine) startMachine(currentMachine(context.assembler));
    return misplaced ? PioLineKind::Done : PioLineKind::Accepted;
}

PioLineKind setFrequency(PioContext& context, PioLine& line) {
    std::optional<std::int64_t> value = directiveValue(context, line);
    if (!value) return PioLineKind::Done;
    currentMachine(context.assembler).frequency = static_cast<std::int32_t>(*value);
    return PioLineKind::Accepted;
}

// «.pio_version 0|1|rp2040|rp2350»: before the first .program the version of the block's
// programs, inside one the program's own, before its first instruction. A version 1
// program makes the source the RP2350's, which pass 1 has already taken note of.
PioLineKind setPioVersion(PioContext& context, PioLine& line) {
    const std::string given(peekWord(line.words));
    const std::optional<int> version = pioVersionOf(scopeOf(context), line.words);
    if (!version) {
        rejectPioLine(context, line.source, "DIR", ".pio_version Invalid Value " + given,
                      "0, 1, rp2040, rp2350");
        return PioLineKind::Done;
    }
    PioAssembler& assembler = context.assembler;
    if (assembler.firstWordAddress) {
        rejectPioLine(context, line.source, "GEN", ".pio_version must precede any program instructions", ".pio_version");
        return PioLineKind::Done;
    }
    (assembler.programSerial == 0 ? assembler.blockVersion : assembler.programVersion) = *version;
    return PioLineKind::Accepted;
}

PioLineKind setNoStart(PioContext& context, PioLine&) {
    currentMachine(context.assembler).noStart = true;
    return PioLineKind::Done;
}

// With pioasm's rules a program has one .wrap and one .wrap_target.
bool rejectedTwice(PioContext& context, const PioLine& line, const std::string& directive, bool given) {
    if (!given) return false;
    rejectPioLine(context, line.source, "GEN", directive + " was already specified", directive);
    return true;
}

// The loop starts at the next instruction's address, which must lie in the instruction
// memory like the wrap itself. The line is kept in the generated text whatever the
// register display did.
PioLineKind setWrapTarget(PioContext& context, PioLine& line) {
    PioAssembler& assembler = context.assembler;
    PioMachine& machine = currentMachine(assembler);
    const std::int64_t target = assembler.nextAddress[assembler.pio];
    if (target > lastInstructionAddress) {
        rejectPioLine(context, line.source, "GEN", ".wrap_target resolves to > 31", std::to_string(target));
        return PioLineKind::Done;
    }
    if (context.options.pioasm && rejectedTwice(context, line, ".wrap_target", assembler.wrapTargetGiven))
        return PioLineKind::Done;
    if (const std::optional<PioProgramExtent> program = programExtent(assembler);
        context.options.pioasm && (!program || target >= program->end)) {
        rejectPioLine(context, line.source, "GEN", ".wrap_target cannot be placed after the last program instruction",
                      ".wrap_target");
        return PioLineKind::Done;
    }
    machine.wrapTarget = target;
    assembler.wrapTargetGiven = true;
    const std::string address = std::to_string(machine.wrapTarget);
    writeDebugLine(context.debugLog, ".wrap_target " + address);
    const std::uint32_t before = machine.execctrl;
    machine.execctrl = withField(machine.execctrl, execctrl::wrapBottom, machine.wrapTarget);
    showRegisterChange(context, RegisterKind::ExecCtrl, before, "11-7 wrap target " + address, line.source);
    return PioLineKind::KeepLine;
}

// The loop ends at the last instruction before the directive.
PioLineKind setWrap(PioContext& context, PioLine& line) {
    PioAssembler& assembler = context.assembler;
    const std::int64_t wrap = assembler.nextAddress[assembler.pio] - 1;
    if (wrap > lastInstructionAddress || wrap < 0) {
        rejectPioLine(context, line.source, "GEN",
                      wrap > lastInstructionAddress ? ".wrap resolves to > 31" : ".wrap resolves to < 0",
                      std::to_string(wrap));
        return PioLineKind::Done;
    }
    if (context.options.pioasm && rejectedTwice(context, line, ".wrap", assembler.wrapGiven)) return PioLineKind::Done;
    PioMachine& machine = currentMachine(assembler);
    machine.wrap = wrap;
    assembler.wrapGiven = true;
    const std::uint32_t before = machine.execctrl;
    machine.execctrl = withField(machine.execctrl, execctrl::wrapTop, wrap);
    showRegisterChange(context, RegisterKind::ExecCtrl, before, "16-12 wrap " + std::to_string(wrap), line.source);
    return PioLineKind::KeepLine;
}

// The SIDESET_COUNT of «.side_set N opt», which includes the enable bit. N counts the
// enable bit too in this dialect, so an optional side-set of one data bit is «.side_set 2
// opt» (or «.side_set 1 opt», which can mean nothing else); with the pioasm option N counts
// data bits only, as in the SDK.
std::int64_t optionalSideSetCount(const PasmOptions& options, std::int64_t count) {
    return count == 1 || options.pioasm ? count + 1 : count;
}

// «.side_set N [opt] [pindirs]». SIDESET_COUNT, SIDE_EN and SIDE_PINDIR are all set by
// each .side_set line, so an earlier one leaves nothing behind.
PioLineKind setSideSet(PioContext& context, PioLine& line) {
    if (rejectedAfterInstructions(context, line, ".side_set")) return PioLineKind::Done;
    const ValueReading countValue = takeValue(scopeOf(context), line.words);
    if (countValue.state == ValueState::Fault) {
        rejectPioLine(context, line.source, "GEN", countValue.fault, countValue.detail);
        return PioLineKind::Done;
    }
    std::int64_t count = countValue.value;
    if (count > 5 || count < 0) {
        rejectPioLine(context, line.source, "GEN", ".side_set has range 0-5 Invalid value ", countValue.word);
        return PioLineKind::Done;
    }
    const std::string third = nextWord(line.words);
    const bool optional = third == "opt";
    if (optional && count < 1) {
        rejectPioLine(context, line.source, "SIDE", ".SIDE_SET x opt  must be at least 2 when OPT is used",
                      std::to_string(count));
        return PioLineKind::Done;
    }
    if (optional) count = optionalSideSetCount(context.options, count);
    if (count > 5) {
        rejectPioLine(context, line.source, "GEN", ".side_set opt has range 1-4 Invalid value ", countValue.word);
        return PioLineKind::Done;
    }
    const bool pindirs = (optional ? nextWord(line.words) : third) == "pindirs";

    PioMachine& machine = currentMachine(context.assembler);
    const std::uint32_t pinctrlBefore = machine.pinctrl;
    machine.pinctrl = withField(machine.pinctrl, pinctrl::sideSetCount, count);
    PioLineKind result = showRegisterChange(context, RegisterKind::PinCtrl, pinctrlBefore, "31:29", line.source);
    machine.execctrl = withField(machine.execctrl, execctrl::sideEnable, optional);
    const std::uint32_t execctrlBefore = machine.execctrl;
    machine.execctrl = withField(machine.execctrl, execctrl::sideDirection, pindirs);
    if (pindirs)
        result = showRegisterChange(context, RegisterKind::ExecCtrl, execctrlBefore, "29 PINDIRS", line.source);
    return result;
}

// A value of a simulation directive; a missing one is an error with the directive's usage.
std::optional<std::int64_t> simInputValue(PioContext& context, PioLine& line, const std::string& missing,
                                          const std::string& usage) {
    const ValueReading reading = takeValue(scopeOf(context), line.words);
    if (reading.state == ValueState::Value) return reading.value;
    if (reading.state == ValueState::Fault) {
        rejectPioLine(context, line.source, "GEN", reading.fault, reading.detail);
    } else {
        rejectPioLine(context, line.source, "DIR", missing, usage);
    }
    return std::nullopt;
}

// «.sim_in PIN LEVEL»: the level the outside holds the GPIO at in a simulation.
PioLineKind setSimInput(PioContext& context, PioLine& line) {
    const std::optional<std::int64_t> pin = simInputValue(context, line, ".sim_in needs a GPIO and a level", "PIN LEVEL");
    if (!pin) return PioLineKind::Done;
    const std::optional<std::int64_t> level =
        simInputValue(context, line, ".sim_in needs a GPIO and a level", "PIN LEVEL");
    if (!level) return PioLineKind::Done;
    if (*pin < 0 || *pin >= gpioCount) return rejectOutOfRange(context, line, ".sim_in", *pin, "0-31");
    if (*level < 0 || *level > 1) return rejectOutOfRange(context, line, ".sim_in", *level, "0-1");
    context.assembler.simInputLevels[static_cast<std::size_t>(*pin)] = static_cast<std::uint8_t>(*level);
    return PioLineKind::Accepted;
}

// «.sim_tx V1 V2 ...»: words the machine's side writes into its TX FIFO in a simulation.
PioLineKind addSimTxWords(PioContext& context, PioLine& line) {
    std::vector<std::uint32_t> words;
    for (;;) {
        const ValueReading reading = takeValue(scopeOf(context), line.words);
        if (reading.state == ValueState::Missing) break;
        if (reading.state == ValueState::Fault) {
            rejectPioLine(context, line.source, "GEN", reading.fault, reading.detail);
            return PioLineKind::Done;
        }
        words.push_back(static_cast<std::uint32_t>(reading.value));
    }
    if (words.empty()) {
        rejectPioLine(context, line.source, "DIR", ".sim_tx needs a word", "V1 V2 ...");
        return PioLineKind::Done;
    }
    std::vector<std::uint32_t>& queue = currentMachine(context.assembler).simTxWords;
    queue.insert(queue.end(), words.begin(), words.end());
    return PioLineKind::Accepted;
}

// «.sim_rxfifo I V»: the RX FIFO entry I (0-3) holds V when a simulation starts, as the
// processor would have written it for a program that reads it with mov osr, rxfifo[].
PioLineKind setSimRxEntry(PioContext& context, PioLine& line) {
    const std::optional<std::int64_t> entry = simInputValue(context, line, ".sim_rxfifo needs an entry and a value", "I V");
    if (!entry) return PioLineKind::Done;
    const std::optional<std::int64_t> value = simInputValue(context, line, ".sim_rxfifo needs an entry and a value", "I V");
    if (!value) return PioLineKind::Done;
    if (*entry < 0 || *entry > 3) return rejectOutOfRange(context, line, ".sim_rxfifo", *entry, "0-3");
    currentMachine(context.assembler).simRxEntries[static_cast<std::size_t>(*entry)] = static_cast<std::uint32_t>(*value);
    return PioLineKind::Accepted;
}

using DirectiveHandler = PioLineKind (*)(PioContext&, PioLine&);

struct NamedDirective {
    const char* name;
    DirectiveHandler handle;
};

const NamedDirective namedDirectives[] = {
    {".program", setProgramName}, {".frequency", setFrequency}, {".nostart", setNoStart},
    {".wrap_target", setWrapTarget}, {".wrap", setWrap},       {".side_set", setSideSet},
    {".decode", decodeDirective}, {".pio_version", setPioVersion}, {".sim_in", setSimInput},
    {".sim_tx", addSimTxWords}, {".sim_rxfifo", setSimRxEntry},
};

enum class StoredValue { AsGiven, ThresholdOf32AsZero, AlwaysOne };

// A directive that sets one field of a register image from its value.
struct RegisterDirective {
    const char* name;
    RegisterKind kind;
    RegisterField field;
    const char* label;         // for the register display
    std::int64_t highest;      // the lowest allowed value is 0
    const char* range;         // the allowed values as reported; null: any value is taken
    StoredValue stored = StoredValue::AsGiven;
    std::int64_t PioAssembler::*pinField = nullptr;  // the pin field that keeps the value too
};

// The thresholds take 0 to 32, and 32 is stored as 0, which the hardware reads as 32.
const RegisterDirective registerDirectives[] = {
    {".jmp_pin", RegisterKind::ExecCtrl, execctrl::jmpPin, "28-24 JMP_PIN", 31, "0-31"},
    {".out_en_sel", RegisterKind::ExecCtrl, execctrl::outEnableSelect, "23-19 OUT_EN_SEL", 31, "0-31"},
    {".inline_out_en", RegisterKind::ExecCtrl, execctrl::inlineOutEnable, "18 INLINE_OUT_EN", 1, "0-1"},
    {".out_sticky", RegisterKind::ExecCtrl, execctrl::outSticky, "17 OUT_STICKY", 1, "0-1"},
    {".status_sel", RegisterKind::ExecCtrl, execctrl::statusSelect, "4 STATUS_SEL", 1, "0-1"},
    {".status_n", RegisterKind::ExecCtrl, execctrl::statusLevel, "3:0 STATUS_N", 15, "0-15"},
    {".sideset_base", RegisterKind::PinCtrl, pinctrl::sideSetBase, "14-10 SIDESET_BASE", 31, "0-31",
     StoredValue::AsGiven, &PioAssembler::sideSetBase},
    {".set_count", RegisterKind::PinCtrl, pinctrl::setCount, "28:26 SET_COUNT", 5, "0-5", StoredValue::AsGiven,
     &PioAssembler::setCount},
    {".set_base", RegisterKind::PinCtrl, pinctrl::setBase, "9:5 SET_BASE", 31, "0-31", StoredValue::AsGiven,
     &PioAssembler::setBase},
    {".out_count", RegisterKind::PinCtrl, pinctrl::outCount, "25:20 OUT_COUNT", 32, "0-32", StoredValue::AsGiven,
     &PioAssembler::outCount},
    {".out_base", RegisterKind::PinCtrl, pinctrl::outBase, "4:0 OUT_BASE", 31, "0-31", StoredValue::AsGiven,
     &PioAssembler::outBase},
    {".in_base", RegisterKind::PinCtrl, pinctrl::inBase, "19:15 IN_BASE", 31, "0-31", StoredValue::AsGiven,
     &PioAssembler::inBase},
    {".push_threshold", RegisterKind::ShiftCtrl, shiftctrl::pushThreshold, "24:20 PUSH_THRESHOLD", 32, "1-32",
     StoredValue::ThresholdOf32AsZero},
    {".pull_threshold", RegisterKind::ShiftCtrl, shiftctrl::pullThreshold, "29:25 PULL_THRESHOLD", 32, "1-32",
     StoredValue::ThresholdOf32AsZero},
    {".autopush", RegisterKind::ShiftCtrl, shiftctrl::autopush, "16 AUTOPUSH", 1, "0-1"},
    {".autopull", RegisterKind::ShiftCtrl, shiftctrl::autopull, "17 AUTOPULL", 1, "0-1"},
    {".in_shiftdir", RegisterKind::ShiftCtrl, shiftctrl::inShiftDirection, "18 IN_SHIFTDIR", 1, "0-1"},
    {".out_shiftdir", RegisterKind::ShiftCtrl, shiftctrl::outShiftDirection, "19 OUT_SHIFTDIR", 1, "0-1"},
    {".fjoin_rx", RegisterKind::ShiftCtrl, shiftctrl::fjoinRx, "31 FJOIN_RX", 0, nullptr, StoredValue::AlwaysOne},
    {".fjoin_tx", RegisterKind::ShiftCtrl, shiftctrl::fjoinTx, "30 FJOIN_TX", 0, nullptr, StoredValue::AlwaysOne},
};

// The RP2350 moves the status fields: STATUS_SEL takes 0 to 2 (an IRQ flag), STATUS_N 0 to 31.
const RegisterDirective rp2350RegisterDirectives[] = {
    {".status_sel", RegisterKind::ExecCtrl, execctrl::statusSelectRp2350, "6:5 STATUS_SEL", 2, "0-2"},
    {".status_n", RegisterKind::ExecCtrl, execctrl::statusLevelRp2350, "4:0 STATUS_N", 31, "0-31"},
};

std::int64_t storedFieldValue(const RegisterDirective& directive, std::int64_t value) {
    if (directive.stored == StoredValue::AlwaysOne) return 1;
    if (directive.stored == StoredValue::ThresholdOf32AsZero && value == 32) return 0;
    return value;
}

PioLineKind setRegisterField(PioContext& context, PioLine& line, const RegisterDirective& directive) {
    std::optional<std::int64_t> given = std::int64_t{1};
    if (directive.stored != StoredValue::AlwaysOne) given = directiveValue(context, line);
    if (!given) return PioLineKind::Done;
    if (directive.range && (*given < 0 || *given > directive.highest))
        return rejectOutOfRange(context, line, directive.name, *given, directive.range);
    const auto value = static_cast<std::int32_t>(*given);
    if (directive.pinField) context.assembler.*directive.pinField = value;
    std::uint32_t& image = registerImage(currentMachine(context.assembler), directive.kind);
    const std::uint32_t before = image;
    image = withField(image, directive.field, storedFieldValue(directive, value));
    return showRegisterChange(context, directive.kind, before, directive.label, line.source);
}

// A .define of the second reading: its name and value were recorded by pass 1, which
// takes the first of two definitions.
PioLineKind reachDefineLine(PioContext& context, const PioLine& line) {
    const DefineText define = defineTextOf(line.words);
    if (define.name.empty()) return PioLineKind::Accepted;
    if (!isDefineName(define.name)) {
        rejectPioLine(context, line.source, "GEN", "a define's name must be a name, not a number or a keyword",
                      define.name);
        return PioLineKind::Done;
    }
    const DefineReach reach = reachDefine(context.assembler, define, context.lineNumber);
    if (reach.how == DefineReached::First) return PioLineKind::Accepted;
    if (reach.how == DefineReached::Twice) {
        rejectPioLine(context, line.source, "GEN", "name defined twice", define.name);
    } else {
        rejectPioLine(context, line.source, "GEN",
                      "define changed between the readings: " + reach.firstExpression + " in the first, " +
                          define.expression + " in the second",
                      define.name);
    }
    return PioLineKind::Done;
}

// A directive that only the text of another language reads.
constexpr std::string_view langOptions = ".lang_opt";

// A first word that names nothing: .define and .lang_opt lines are accepted, a label line
// is kept, a label before an instruction gives the instruction's word, anything else is a
// misspelling that would otherwise drop the line and shift every later address. After
// .decode no label or instruction counts.
PioLineResult assembleUnmatchedLine(PioContext& context, const PioLine& line, const std::string& text,
                                    const std::string& first) {
    if (first == ".define") return {reachDefineLine(context, line)};
    if (first == langOptions) return {PioLineKind::Accepted};
    if (context.assembler.decodeMode) return {PioLineKind::Done};
    if (std::optional<LabelText> label = labelOfLine(text)) {
        const std::string name = label->label.substr(0, label->label.size() - 1);
        // A jump would take the label and a value the define: one name, two meanings.
        if (findDefine(scopeOf(context), name))
            rejectPioLine(context, line.source, "GEN", "label has the name of a .define", name);
        const bool placed = placeLabel(context, line.source, label->label);
        if (label->rest.empty()) return {placed ? PioLineKind::KeepLine : PioLineKind::Done};
        PioLine instruction{line.source, wordCursorOf(label->rest)};
        return assembleInstruction(context, instruction, firstWord(instruction.words));
    }
    rejectPioLine(context, line.source, "GEN", "unknown instruction or directive", first);
    return {PioLineKind::Done};
}

// The row of a table that the first word names, if any.
template <typename Directive, std::size_t count>
const Directive* findDirective(const Directive (&table)[count], std::string_view first) {
    for (const Directive& directive : table)
        if (first == directive.name) return &directive;
    return nullptr;
}

PioLineResult assembleDirectiveLine(PioContext& context, PioLine& line, const std::string& text,
                                    const std::string& first) {
    if (std::optional<PioLineKind> kind = assembleSdkConfigDirective(context, line, first)) return {*kind};
    if (std::optional<LayoutKind> layout = layoutKindOf(first)) return {followLayout(context, line, first, *layout)};
    if (const NamedDirective* directive = findDirective(namedDirectives, first))
        return {directive->handle(context, line)};
    if (context.assembler.rp2350)
        if (const RegisterDirective* directive = findDirective(rp2350RegisterDirectives, first))
            return {setRegisterField(context, line, *directive)};
    if (const RegisterDirective* directive = findDirective(registerDirectives, first))
        return {setRegisterField(context, line, *directive)};
    return assembleUnmatchedLine(context, line, text, first);
}

}  // namespace

// Every directive's name begins with a dot, which no instruction's does: most words of
// a program are looked for in no table.
bool isDirectiveWord(std::string_view first) {
    if (!first.starts_with('.')) return false;
    return layoutKindOf(first) || first == ".define" || first == langOptions || isSdkConfigDirective(first) ||
           findDirective(namedDirectives, first) || findDirective(registerDirectives, first);
}

namespace {

// The assembler's word cursor, lent to a line and taken back as the line is done.
struct LentCursor {
    PioAssembler& assembler;
    PioLine& line;
    ~LentCursor() {
        assembler.lineWords = std::move(line.words);
        finishPioLineText(assembler);
    }
};

}  // namespace

PioLineResult assemblePioLine(PioContext& context, const std::string& line) {
    PioAssembler& assembler = context.assembler;
    assembler.rp2350 = targetsRp2350(context.options.rp2350, assembler);
    const std::string& text = pioLineText(assembler, line, context.lineNumber);
    PioLine pioLine{line, std::move(assembler.lineWords)};
    const LentCursor lent{assembler, pioLine};
    restartCursor(pioLine.words, text);
    const std::string first = firstWord(pioLine.words);
    if (first.empty()) return {PioLineKind::Nothing};
    if (first == ".word" || isInstructionWord(first)) return assembleInstruction(context, pioLine, first);
    return assembleDirectiveLine(context, pioLine, text, first);
}

}  // namespace corvane
