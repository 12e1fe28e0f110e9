/*
 * Turns one SDK configuration directive into fields of the current machine's EXECCTRL, PINCTRL or
 * SHIFTCTRL image. assembleSdkConfigDirective finds the handler in a table by the line's first
 * word; the handler takes its arguments from line.words, checks them, and only then stores the new
 * fields, so a rejected line leaves the images as they were. After the store, shown hands the old
 * image to the register display, whose result becomes the line's. The .in, .out and .fifo handlers
 * also share fifoGiven and the autopush and autopull bits, through which they check each other in
 * whichever order they are given.
 */
#include "pio/sdk_config.h"

#include <string>

#include "pio/errors.h"
#include "pio/register_display.h"
#include "pio/registers.h"
#include "pio/values.h"

namespace corvane {
namespace {

constexpr std::int64_t fullThreshold = 32;  // a threshold or count of 32 is held as 0
constexpr std::int64_t highestSetCount = 5;
constexpr std::int64_t highestStatusLevelRp2040 = 15;
constexpr std::int64_t highestStatusLevelRp2350 = 31;
constexpr std::int64_t highestIrqFlag = 7;
// Values of STATUS_SEL. The RP2040's field has one bit and holds only the first two, so irq must
// be refused there before the field is written.
constexpr int statusOfTx = 0, statusOfRx = 1, statusOfIrq = 2;
// STATUS_N names the block in bits 4:3 and the flag in bits 2:0; the simulator's statusFlag takes
// the same bits apart.
constexpr std::int64_t statusIrqPrev = 0x08, statusIrqNext = 0x10;

PioLineKind reject(PioContext& context, const PioLine& line, const std::string& message, const std::string& value) {
    rejectPioLine(context, line.source, "GEN", message, value);
    return PioLineKind::Done;
}

// The directive's value, or nothing after its error on the line.
std::optional<std::int64_t> requiredValue(PioContext& context, PioLine& line, const std::string& directive) {
    const ValueReading reading = takeValue(scopeOf(context), line.words);
    if (reading.state == ValueState::Value) return reading.value;
    if (reading.state == ValueState::Fault) reject(context, line, reading.fault, reading.detail);
    else reject(context, line, "value missing", directive);
    return std::nullopt;
}

// A value in range, or nothing after its error, worded as the SDK's assembler words it.
std::optional<std::int64_t> valueWithin(PioContext& context, PioLine& line, const std::string& directive,
                                        const std::string& what, std::int64_t lowest, std::int64_t highest) {
    const std::optional<std::int64_t> value = requiredValue(context, line, directive);
    if (!value) return std::nullopt;
    // Both ends are allowed. ".set 6" fails here with "set pin count should be >= 0 and <= 5".
    if (*value >= lowest && *value <= highest) return value;
    reject(context, line,
           what + " should be >= " + std::to_string(lowest) + " and <= " + std::to_string(highest), std::to_string(*value));
    return std::nullopt;
}

// The threshold fields and IN_COUNT are five bits wide and hold 0 to 31, so 32 takes the code 0; 8
// stays 8.
std::int64_t heldAsZeroWhenFull(std::int64_t value) { return value == fullThreshold ? 0 : value; }

// «N [left|right] [auto|manual] [T]» of .in and .out: the count, then the optional words
// in this order; what is left out is as the SDK's default: right, manual, 32.
struct ShiftConfig {
    std::int64_t count = 0;
    bool right = true;
    bool automatic = false;
    std::int64_t threshold = fullThreshold;
};

std::optional<ShiftConfig> shiftConfigOf(PioContext& context, PioLine& line, const std::string& directive,
                                         const std::string& countWhat, std::int64_t lowestCount) {
    ShiftConfig config;
    const std::optional<std::int64_t> count = valueWithin(context, line, directive, countWhat, lowestCount, fullThreshold);
    if (!count) return std::nullopt;
    config.count = *count;
    // Each optional word is peeked at and taken only when it matches, so a word left out does not
    // use up the next one. ".in 8 left auto 16" gives count 8, right false, automatic true and
    // threshold 16; ".in 32 auto" keeps right and the threshold 32.
    if (const std::string_view word = peekWord(line.words); word == "left" || word == "right") {
        config.right = word == "right";
        nextWord(line.words);
    }
    if (const std::string_view word = peekWord(line.words); word == "auto" || word == "manual") {
        config.automatic = word == "auto";
        nextWord(line.words);
    }
    const ValueReading threshold = takeValue(scopeOf(context), line.words);  // a group may be it
    if (threshold.state == ValueState::Fault) {
        reject(context, line, threshold.fault, threshold.detail);
        return std::nullopt;
    }
    if (threshold.state == ValueState::Missing) return config;
    // 0 is refused although the register uses it for 32: the source must write 32 or leave the
    // threshold out.
    if (threshold.value < 1 || threshold.value > fullThreshold) {
        reject(context, line, "threshold should be >= 1 and <= 32", std::to_string(threshold.value));
        return std::nullopt;
    }
    config.threshold = threshold.value;
    return config;
}

// Only the old image is passed on, so the caller must have stored the new one before. With
// earlier, a directive that changes two registers answers Done when either display was written.
PioLineKind shown(PioContext& context, const PioLine& line, RegisterKind kind, std::uint32_t before,
                  const std::string& label, PioLineKind earlier = PioLineKind::Accepted) {
    const PioLineKind kindShown = showRegisterChange(context, kind, before, label, line.source);
    return earlier == PioLineKind::Done ? earlier : kindShown;
}

// «.in N [left|right] [auto|manual] [T]». The RP2040 reads all 32 pins: it has no IN_COUNT.
PioLineKind setIn(PioContext& context, PioLine& line) {
    const bool rp2350 = context.assembler.rp2350;
    const std::optional<ShiftConfig> config = shiftConfigOf(context, line, ".in", "in pin count", 1);
    if (!config) return PioLineKind::Done;
    if (!rp2350 && config->count != fullThreshold)
        return reject(context, line, "in pin count must be 32 for PIO version 0", std::to_string(config->count));
    PioMachine& machine = currentMachine(context.assembler);
    // Without a .fifo so far there is no mode to check against; setFifo makes the same test from
    // its side if one follows.
    if (config->automatic && machine.fifoGiven && !rxFifoForPush(machine.shiftctrl))
        return reject(context, line, "FIFO must be configured for 'txrx' or 'rx' to use autopush", ".in");
    const std::uint32_t before = machine.shiftctrl;
    machine.shiftctrl = withField(machine.shiftctrl, shiftctrl::inShiftDirection, config->right);
    machine.shiftctrl = withField(machine.shiftctrl, shiftctrl::autopush, config->automatic);
    machine.shiftctrl = withField(machine.shiftctrl, shiftctrl::pushThreshold, heldAsZeroWhenFull(config->threshold));
    // Only the RP2350 has this field, so the RP2040's image keeps its low bits. ".in 8 left auto"
    // on the RP2350 clears bit 18, sets bit 16, and puts 0 in bits 24:20 and 8 in bits 4:0.
    if (rp2350) machine.shiftctrl = withField(machine.shiftctrl, shiftctrl::inCount, heldAsZeroWhenFull(config->count));
    return shown(context, line, RegisterKind::ShiftCtrl, before,
                 rp2350 ? "18 IN_SHIFTDIR 16 AUTOPUSH 24:20 PUSH_THRESH 4:0 IN_COUNT"
                        : "18 IN_SHIFTDIR 16 AUTOPUSH 24:20 PUSH_THRESH");
}

// «.out N [left|right] [auto|manual] [T]», N 0 to 32 pins.
PioLineKind setOut(PioContext& context, PioLine& line) {
    const std::optional<ShiftConfig> config = shiftConfigOf(context, line, ".out", "out pin count", 0);
    if (!config) return PioLineKind::Done;
    PioMachine& machine = currentMachine(context.assembler);
    if (config->automatic && machine.fifoGiven && !txFifoForPull(machine.shiftctrl))
        return reject(context, line, "FIFO must be configured for 'txrx' or 'tx' to use autopull", ".out");
    // Kept as a number in the assembler besides the register field, and set only after the FIFO
    // check has passed.
    context.assembler.outCount = config->count;
    const std::uint32_t pinctrlBefore = machine.pinctrl;
    // OUT_COUNT is six bits wide, so 32 is stored as it is, unlike IN_COUNT and the thresholds.
    machine.pinctrl = withField(machine.pinctrl, pinctrl::outCount, config->count);
    const PioLineKind pins = shown(context, line, RegisterKind::PinCtrl, pinctrlBefore, "25:20 OUT_COUNT");
    const std::uint32_t before = machine.shiftctrl;
    machine.shiftctrl = withField(machine.shiftctrl, shiftctrl::outShiftDirection, config->right);
    machine.shiftctrl = withField(machine.shiftctrl, shiftctrl::autopull, config->automatic);
    machine.shiftctrl = withField(machine.shiftctrl, shiftctrl::pullThreshold, heldAsZeroWhenFull(config->threshold));
    return shown(context, line, RegisterKind::ShiftCtrl, before, "19 OUT_SHIFTDIR 17 AUTOPULL 29:25 PULL_THRESH", pins);
}

// «.set N», N 0 to 5 pins.
PioLineKind setSet(PioContext& context, PioLine& line) {
    const std::optional<std::int64_t> count = valueWithin(context, line, ".set", "set pin count", 0, highestSetCount);
    if (!count) return PioLineKind::Done;
    context.assembler.setCount = *count;
    PioMachine& machine = currentMachine(context.assembler);
    const std::uint32_t before = machine.pinctrl;
    machine.pinctrl = withField(machine.pinctrl, pinctrl::setCount, *count);
    return shown(context, line, RegisterKind::PinCtrl, before, "28:26 SET_COUNT");
}

// The joins of a .fifo mode: the TX FIFO into the RX one (rx), the RX into the TX (tx), and
// the RP2350's RX entries as registers the machine writes (put) or reads (get).
struct FifoMode {
    std::string_view name;
    bool joinTx, joinRx, put, get;
};

constexpr FifoMode fifoModes[] = {
    {"txrx", false, false, false, false}, {"tx", true, false, false, false},  {"rx", false, true, false, false},
    {"txput", false, false, true, false}, {"txget", false, false, false, true}, {"putget", false, false, true, true},
};

PioLineKind setFifo(PioContext& context, PioLine& line) {
    const std::string word = nextWord(line.words);
    const FifoMode* mode = nullptr;
    for (const FifoMode& candidate : fifoModes)
        if (candidate.name == word) mode = &candidate;
    if (!mode) return reject(context, line, ".fifo takes txrx, tx, rx, txput, txget or putget", word);
    // versionOneRequired is asked only for the modes with put or get; when it answers true the
    // line ends here, with no field changed.
    if ((mode->put || mode->get) && versionOneRequired(context, line, word)) return PioLineKind::Done;
    PioMachine& machine = currentMachine(context.assembler);
    // The new mode is built in a copy, so that the two checks below can test it and a refused line
    // leaves the machine as it was.
    std::uint32_t shift = machine.shiftctrl;
    // Both joins are written for each mode, so ".fifo txrx" after ".fifo rx" clears FJOIN_RX
    // again.
    shift = withField(shift, shiftctrl::fjoinTx, mode->joinTx);
    shift = withField(shift, shiftctrl::fjoinRx, mode->joinRx);
    if (context.assembler.rp2350) {
        shift = withField(shift, shiftctrl::fjoinRxPut, mode->put);
        shift = withField(shift, shiftctrl::fjoinRxGet, mode->get);
    }
    // Catches an .in or .out that came before this line: the autopush and autopull bits are read
    // from the machine, the FIFO mode from the new image.
    if (fieldValue(machine.shiftctrl, shiftctrl::autopush) && !rxFifoForPush(shift))
        return reject(context, line, "FIFO must be configured for 'txrx' or 'rx' to use autopush", word);
    if (fieldValue(machine.shiftctrl, shiftctrl::autopull) && !txFifoForPull(shift))
        return reject(context, line, "FIFO must be configured for 'txrx' or 'tx' to use autopull", word);
    const std::uint32_t before = machine.shiftctrl;
    machine.shiftctrl = shift;
    machine.fifoGiven = true;
    return shown(context, line, RegisterKind::ShiftCtrl, before,
                 context.assembler.rp2350 ? "30 FJOIN_TX 31 FJOIN_RX 15 FJOIN_RX_PUT 14 FJOIN_RX_GET"
                                          : "30 FJOIN_TX 31 FJOIN_RX");
}

// «< N» of «.mov_status txfifo < N»: `glued` is what stood after the FIFO's name in its
// word («txfifo<3»), else the "<" is a word of its own or glued to N.
std::optional<std::int64_t> fifoStatusLevel(PioContext& context, PioLine& line, std::string_view glued,
                                            std::int64_t highest) {
    // Four spellings end in the same value: "txfifo<3" arrives with glued "<3" and "txfifo< 3"
    // with "<", while for "txfifo <3" and "txfifo < 3" glued is empty and the next word supplies
    // the "<".
    if (glued.empty()) {
        const std::optional<PioWord> less = wordAt(line.words, line.words.next);
        if (!less || less->kind != PioWordKind::Plain || !less->text().starts_with('<')) {
            reject(context, line, ".mov_status takes txfifo < N or rxfifo < N", ".mov_status");
            return std::nullopt;
        }
        ++line.words.next;
        glued = less->text();
    }
    glued.remove_prefix(1);  // the "<"
    ValueReading reading;
    // Nothing after the "<" means that N is still to be taken from the line; otherwise the rest of
    // this word is read as the value, over the same characters.
    if (glued.empty()) {
        reading = takeValue(scopeOf(context), line.words);
    } else {
        const PioWord word{glued.data(), static_cast<std::uint32_t>(glued.size()), PioWordKind::Plain};
        reading = readValueWord(scopeOf(context), word);
    }
    if (reading.state == ValueState::Fault) reject(context, line, reading.fault, reading.detail);
    else if (reading.state == ValueState::Missing) reject(context, line, "value missing", ".mov_status");
    else if (reading.value >= 0 && reading.value <= highest) return reading.value;
    else reject(context, line, "fifo level should be >= 0 and <= " + std::to_string(highest), reading.word);
    return std::nullopt;
}

// The words of «.mov_status irq [prev|next] set N»: STATUS_N.
std::optional<std::int64_t> irqStatusLevel(PioContext& context, PioLine& line) {
    std::int64_t block = 0;
    // With neither word the block bits stay 0, which names the machine's own block.
    if (const std::string_view word = peekWord(line.words); word == "prev" || word == "next") {
        block = word == "prev" ? statusIrqPrev : statusIrqNext;
        nextWord(line.words);
    }
    if (nextWord(line.words) != "set") {
        reject(context, line, ".mov_status irq takes [prev|next] set N", ".mov_status");
        return std::nullopt;
    }
    const std::optional<std::int64_t> flag = valueWithin(context, line, ".mov_status", "irq number", 0, highestIrqFlag);
    if (!flag) return std::nullopt;
    // The flag is at most 7, so the sum does not disturb the block bits: "prev set 2" gives 8 + 2
    // = 10 and "next set 3" gives 16 + 3 = 19.
    return block + *flag;
}

// «.mov_status txfifo < N», «rxfifo < N», and on the RP2350 «irq [prev|next] set N». The
// "<" may be glued to N.
PioLineKind setMovStatus(PioContext& context, PioLine& line) {
    const bool rp2350 = context.assembler.rp2350;
    // The word is looked at before nextWord moves past it, as its whole text is needed: "txfifo<3"
    // splits into the source "txfifo" and the glued "<3". Without a "<" the source is the whole
    // word and the glued part is empty.
    const std::optional<PioWord> sourceWord = wordAt(line.words, line.words.next);
    nextWord(line.words);
    const std::string_view whole = sourceWord ? sourceWord->text() : std::string_view();
    const std::string source(whole.substr(0, whole.find('<')));
    int select = statusOfTx;
    std::optional<std::int64_t> level;
    if (source == "txfifo" || source == "rxfifo") {
        select = source == "txfifo" ? statusOfTx : statusOfRx;
        level = fifoStatusLevel(context, line, whole.substr(source.size()),
                                rp2350 ? highestStatusLevelRp2350 : highestStatusLevelRp2040);
    } else if (source == "irq") {
        if (!rp2350) return reject(context, line, "the RP2040 has no IRQ status for .mov_status", "irq");
        select = statusOfIrq;
        level = irqStatusLevel(context, line);
    } else {
        return reject(context, line, ".mov_status takes txfifo < N, rxfifo < N or irq [prev|next] set N", source);
    }
    if (!level) return PioLineKind::Done;
    PioMachine& machine = currentMachine(context.assembler);
    const std::uint32_t before = machine.execctrl;
    // The chips place both fields differently: "rxfifo < 4" gives 0x14 in these bits on the
    // RP2040, select 1 at bit 4, and 0x24 on the RP2350, select 1 at bit 5.
    machine.execctrl = withField(machine.execctrl, rp2350 ? execctrl::statusSelectRp2350 : execctrl::statusSelect, select);
    machine.execctrl = withField(machine.execctrl, rp2350 ? execctrl::statusLevelRp2350 : execctrl::statusLevel, *level);
    return shown(context, line, RegisterKind::ExecCtrl, before,
                 rp2350 ? "6:5 STATUS_SEL 4:0 STATUS_N" : "4 STATUS_SEL 3:0 STATUS_N");
}

// The interpreter's PIO INIT MACHINE takes a frequency, and the system clock it divides is
// the interpreter's: a divider cannot be given.
PioLineKind rejectClockDivider(PioContext& context, PioLine& line) {
    return reject(context, line, ".clock_div cannot be given: write .frequency with the machine's clock in Hz",
                  ".clock_div");
}

using ConfigHandler = PioLineKind (*)(PioContext&, PioLine&);

struct ConfigDirective {
    std::string_view name;
    ConfigHandler handle;
};

constexpr ConfigDirective configDirectives[] = {
    {".in", setIn},   {".out", setOut}, {".set", setSet}, {".fifo", setFifo}, {".mov_status", setMovStatus},
    {".clock_div", rejectClockDivider},
};

// The comparison is exact, so first must come in lower case and with its dot. The pointer leads
// into the constant table and stays valid.
const ConfigDirective* findConfigDirective(std::string_view first) {
    for (const ConfigDirective& directive : configDirectives)
        if (directive.name == first) return &directive;
    return nullptr;
}

}  // namespace

bool isSdkConfigDirective(std::string_view first) { return findConfigDirective(first) != nullptr; }

// An empty result means that the word is none of these directives, and the line is untouched.
// Otherwise line.words must already stand past the directive's name, as the handlers take their
// first argument from the next word.
std::optional<PioLineKind> assembleSdkConfigDirective(PioContext& context, PioLine& line, std::string_view first) {
    const ConfigDirective* directive = findConfigDirective(first);
    if (!directive) return std::nullopt;
    // Checked before the handler runs, so that a directive given too late changes no field.
    if (context.assembler.firstWordAddress)
        return reject(context, line, std::string(first) + " must precede any program instructions", std::string(first));
    return directive->handle(context, line);
}

}  // namespace corvane
