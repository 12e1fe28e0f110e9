#include "pio/encoder.h"

#include <algorithm>
#include <optional>

#include "core/text.h"
#include "pio/decoder.h"
#include "pio/errors.h"
#include "pio/readings.h"
#include "pio/registers.h"
#include "pio/values.h"

namespace corvane {
namespace {

// The names one operand position takes, whole words, and the field value of each.
struct OperandName {
    std::string_view name;
    int code;
};

constexpr OperandName jmpConditions[] = {
    {"!x", 1}, {"~x", 1}, {"x--", 2}, {"!y", 3}, {"~y", 3}, {"y--", 4}, {"x!=y", 5}, {"pin", 6}, {"!osre", 7}, {"~osre", 7},
};
constexpr OperandName waitSources[] = {{"gpio", 0}, {"pin", 1}, {"irq", 2}};
constexpr OperandName inSources[] = {{"pins", 0}, {"x", 1}, {"y", 2}, {"null", 3}, {"isr", 6}, {"osr", 7}};
constexpr OperandName outDestinations[] = {{"pins", 0}, {"x", 1},  {"y", 2},   {"null", 3},
                                           {"pindirs", 4}, {"pc", 5}, {"isr", 6}, {"exec", 7}};
constexpr OperandName movDestinations[] = {{"pins", 0}, {"x", 1},   {"y", 2},   {"exec", 4},
                                           {"pc", 5},   {"isr", 6}, {"osr", 7}};
constexpr OperandName movSources[] = {{"pins", 0}, {"x", 1},   {"y", 2},  {"null", 3},
                                      {"status", 5}, {"isr", 6}, {"osr", 7}};

constexpr int waitIrq = 2;
// A condition may be written over up to three words: «x != y», «! x», «x --».
constexpr std::size_t longestConditionWords = 3;

// The field value the word names, or nothing when the position takes no such name.
template <std::size_t count>
std::optional<int> lookUp(const OperandName (&names)[count], std::string_view word) {
    for (const OperandName& name : names)
        if (name.name == word) return name.code;
    return std::nullopt;
}

void skipWordIf(WordCursor& cursor, std::string_view word) {
    if (peekWord(cursor) == word) nextWord(cursor);
}

// The source line goes to the report above its error block; the line's result becomes
// Done, but the handler goes on so that every fault of the line is reported.
void reject(PioContext& context, PioLine& line, const std::string& family, const std::string& message,
            const std::string& value) {
    rejectPioLine(context, line.source, family, message, value);
    line.failed = true;
}


// A value that cannot be read is reported, and so is a missing one, naming the
// instruction that needs it. Neither gives a value.
std::optional<ValueReading> requiredValue(PioContext& context, PioLine& line, const ValueReading& reading,
                                          const std::string& instruction) {
    if (reading.state == ValueState::Value) return reading;
    if (reading.state == ValueState::Fault) reject(context, line, "GEN", reading.fault, reading.detail);
    else reject(context, line, "GEN", "value missing", instruction);
    return std::nullopt;
}

// The next value of the line, required.
std::optional<ValueReading> requiredOperand(PioContext& context, PioLine& line, const std::string& instruction) {
    return requiredValue(context, line, takeValue(scopeOf(context), line.words), instruction);
}

// "rel" as a word or inside one («3_rel»), but not inside a defined name or a group.
bool relGiven(const PioContext& context, const PioLine& line) {
    const std::vector<PioWord>& words = allWords(line.words);
    return std::any_of(words.begin() + 1, words.end(), [&](const PioWord& word) {
        return word.kind == PioWordKind::Plain && word.text().find("rel") != std::string::npos &&
               !findDefine(scopeOf(context), word.text());
    });
}

// An IRQ number, written alone or with "rel" glued to it («3_rel», as this dialect
// writes a relative IRQ).
std::optional<ValueReading> irqNumber(PioContext& context, PioLine& line, const std::string& instruction) {
    const ValueScope scope = scopeOf(context);
    WordCursor& words = line.words;
    std::size_t at = words.next;
    while (isRemarkAt(scope, words, at)) ++at;
    const std::optional<PioWord> word = wordAt(words, at);
    if (!word || word->kind != PioWordKind::Plain || word->text().size() <= 3 || !word->text().ends_with("rel") ||
        findDefine(scope, word->text()))
        return requiredOperand(context, line, instruction);
    std::string_view number = word->text().substr(0, word->text().size() - 3);
    if (number.ends_with('_')) number.remove_suffix(1);
    words.next = at + 1;
    const PioWord glued{word->start, static_cast<std::uint32_t>(number.size()), PioWordKind::Plain};
    return requiredValue(context, line, readValueWord(scope, glued), instruction);
}

// The position of the first word at or after `at` that is not a remark.
std::size_t meaningfulWordAt(const PioContext& context, const WordCursor& cursor, std::size_t at) {
    while (isRemarkAt(scopeOf(context), cursor, at)) ++at;
    return at;
}

// A jump target can stand at the position: a word that is neither "side" nor a delay.
bool targetAt(const WordCursor& cursor, std::size_t at) {
    const std::optional<PioWord> word = wordAt(cursor, at);
    return word && word->kind != PioWordKind::Delay && word->text() != "side";
}

// A target word that reads as no number: a label name as the line gives it, which a
// misspelt name or condition («!x» alone) also is.
bool looksLikeLabel(const PioWord& word) {
    return word.kind == PioWordKind::Plain && !word.text().empty() &&
           std::string_view("0123456789$%&+-").find(word.text()[0]) == std::string_view::npos;
}

void reportUnresolvedLabel(PioContext& context, bool conditional, const std::string& target) {
    reportPioError(context, "JMP", conditional ? "label not resolved ->" : "label not resolved", target, 1);
}

// A target given as a value (a number, a define, an expression) counts with pioasm's
// rules from the program's first address, as the SDK loads a program, and must lie in
// the program; in this dialect it is an address of the instruction memory.
std::optional<std::int64_t> targetAddress(PioContext& context, PioLine& line, std::int64_t value,
                                          const std::string& target) {
    if (!context.options.pioasm) {
        if (value >= 0 && value <= lastInstructionAddress) return value;
        reject(context, line, "GEN", "jmp address out of range 0-31", target);
        return std::nullopt;
    }
    const PioProgramExtent program =
        programExtent(context.assembler).value_or(PioProgramExtent{context.assembler.nextAddress[context.assembler.pio], 0});
    if (value >= 0 && value < program.end - program.first) return program.first + value;
    reject(context, line, "GEN", "jmp target address " + std::to_string(value) + " is beyond the end of the program",
           target);
    return std::nullopt;
}

// A number, a label, a define or an expression; a name that is none of them is a soft
// report: the word is still produced, with the address 0. An address outside the
// instruction memory would spill into the condition bits.
std::int64_t jumpAddress(PioContext& context, PioLine& line, bool conditional) {
    WordCursor& words = line.words;
    const ValueScope scope = scopeOf(context);
    words.next = meaningfulWordAt(context, words, words.next);
    const std::optional<PioWord> word = wordAt(words, words.next);
    const std::string target = word ? std::string(word->text()) : std::string();
    const std::optional<std::int32_t> label =
        word && word->kind == PioWordKind::Plain && !isPlainNumber(target) && !isSdkNumber(target)
            ? labelAddress(context.assembler, target + ":", context.options.pioasm)
            : std::nullopt;
    std::int64_t address = 0;
    if (label) {
        ++words.next;
        address = *label;
        if (const std::string tail = expressionTail(scope, words); !tail.empty()) {
            reject(context, line, "GEN", "an expression needs brackets", target + " " + tail);
            return 0;
        }
    } else {
        const ValueReading reading = takeValue(scope, words);
        if (reading.state == ValueState::Missing) {
            reportUnresolvedLabel(context, conditional, target);
        } else if (reading.state == ValueState::Fault && looksLikeLabel(*word) &&
                   reading.fault != "an expression needs brackets" && reading.word == target) {
            reportUnresolvedLabel(context, conditional, target);
        } else if (reading.state == ValueState::Fault) {
            reject(context, line, "GEN", reading.fault, reading.detail);
            return 0;
        } else if (const std::optional<std::int64_t> placed = targetAddress(context, line, reading.value, target)) {
            address = *placed;
        } else {
            return 0;
        }
    }
    if (address < 0 || address > lastInstructionAddress) {
        reject(context, line, "GEN", "jmp address out of range 0-31", target);
        return 0;
    }
    return address;
}

std::int64_t encodeNop(PioContext&, PioLine&) { return 0xA042; }  // MOV Y, Y

// The condition that the words from `first` on spell, and how many words it takes.
std::optional<std::pair<int, std::size_t>> conditionAt(const WordCursor& words, std::size_t first) {
    std::string spelled;
    for (std::size_t count = 1; count <= longestConditionWords; ++count) {
        const std::optional<PioWord> word = wordAt(words, first + count - 1);
        if (!word || word->kind != PioWordKind::Plain) break;
        spelled += word->text();
        if (std::optional<int> condition = lookUp(jmpConditions, spelled)) return std::pair{*condition, count};
    }
    return std::nullopt;
}

// A word is a condition only when a target follows it: «jmp x» jumps to the label x.
std::int64_t encodeJmp(PioContext& context, PioLine& line) {
    WordCursor& words = line.words;
    const std::size_t first = meaningfulWordAt(context, words, words.next);
    std::optional<int> condition;
    if (const auto spelled = conditionAt(words, first);
        spelled && targetAt(words, meaningfulWordAt(context, words, first + spelled->second))) {
        condition = spelled->first;
        words.next = first + spelled->second;
    }
    return condition.value_or(0) * 32 + jumpAddress(context, line, condition.has_value());
}

bool isWaitSourceName(std::string_view word) {
    return lookUp(waitSources, word).has_value() || word == "jmppin" || word.starts_with("jmppin+");
}

// The polarity may be left out, as in the SDK: «wait irq 4» waits for 1. A group right
// before the source is the polarity, not a remark: «wait (0) irq 7».
std::int64_t waitPolarity(PioContext& context, PioLine& line) {
    const ValueScope scope = scopeOf(context);
    WordCursor& words = line.words;
    std::size_t at = words.next;
    auto sourceAt = [&](std::size_t position) {
        const std::optional<PioWord> word = wordAt(words, position);
        return word && word->kind == PioWordKind::Plain && isWaitSourceName(word->text());
    };
    while (isRemarkAt(scope, words, at) && !sourceAt(at + 1)) ++at;
    if (sourceAt(at)) return 1;
    ValueReading reading;
    if (const std::optional<PioWord> group = wordAt(words, at); group && group->kind == PioWordKind::Group) {
        words.next = at + 1;
        reading = readValueWord(scope, *group);
    } else {
        words.next = at;
        reading = takeValue(scope, words);
    }
    if (reading.state == ValueState::Fault) {
        reject(context, line, "GEN", reading.fault, reading.detail);
        return 0;
    }
    if (reading.value == 0 || reading.value == 1) return reading.value;
    reject(context, line, "WAIT", "polarity 0 or 1 expected", reading.word);
    return 0;
}

// «rel» as a word of its own on the line.
bool relWordGiven(const PioLine& line) {
    const std::vector<PioWord>& words = allWords(line.words);
    return std::any_of(words.begin() + 1, words.end(),
                       [](const PioWord& word) { return word.kind == PioWordKind::Plain && word.text() == "rel"; });
}

constexpr int waitJmpPin = 3;
constexpr std::int64_t highestJmpPinOffset = 3;
// The RP2350B's GPIOs 32 to 47 are reached through a GPIO base of the PIO block.
constexpr std::int64_t highestUpperGpio = 47;

// «prev» or «next» before an IRQ number: the flag of the previous or the next PIO block,
// in the index bits 4:3; a word of version 1.
std::int64_t irqBlockBits(PioContext& context, PioLine& line) {
    const std::string_view word = peekWord(line.words);
    if (word != "prev" && word != "next") return 0;
    const std::string construct = "irq " + std::string(word);
    nextWord(line.words);
    versionOneRequired(context, line, construct);
    if (relGiven(context, line)) reject(context, line, "GEN", "'rel' is not supported for '" + construct + "'", "rel");
    return construct == "irq prev" ? 0x08 : 0x18;
}

// «wait P jmppin [+ K]»: the JMP pin and the K-th pin after it, K 0 to 3. The offset is
// written with its "+" («+ 3», «+3» or glued «jmppin+3»).
std::int64_t jmpPinOffset(PioContext& context, PioLine& line, std::string_view glued) {
    ValueReading offset{ValueState::Value, 0, "0", {}, {}};
    if (!glued.empty()) {
        const PioWord word{glued.data(), static_cast<std::uint32_t>(glued.size()), PioWordKind::Plain};
        offset = readValueWord(scopeOf(context), word);
    } else if (peekWord(line.words).starts_with('+')) {
        offset = takeValue(scopeOf(context), line.words);
    } else if (const std::optional<PioWord> next = wordAt(line.words, line.words.next);
               next && next->kind != PioWordKind::Delay &&
               (numberValue(next->text()) || next->kind == PioWordKind::Group || next->text().starts_with('-'))) {
        reject(context, line, "WAIT", "unexpected parameter", std::string(next->text()) + " (write jmppin + K)");
        return 0;
    }
    if (offset.state == ValueState::Fault) reject(context, line, "GEN", offset.fault, offset.detail);
    else if (offset.value >= 0 && offset.value <= highestJmpPinOffset) return offset.value;
    else reject(context, line, "GEN", "jmppin offset out of range 0-3", offset.word);
    return 0;
}

// The GPIO, pin or IRQ number that the wait source names.
std::int64_t waitIndex(PioContext& context, PioLine& line, int source) {
    const std::optional<ValueReading> index =
        source == waitIrq ? irqNumber(context, line, "wait") : requiredOperand(context, line, "wait");
    if (!index) return 0;
    const std::int64_t highestIndex = source == waitIrq ? 7 : 31;
    if (index->value >= 0 && index->value <= highestIndex) return index->value;
    if (source == 0 && context.assembler.rp2350 && index->value <= highestUpperGpio)
        reject(context, line, "GEN",
               "GPIO 32-47 are reached through the PIO block's GPIO base, which the generated commands cannot set",
               index->word);
    else
        reject(context, line, "GEN", "wait index out of range 0-" + std::to_string(highestIndex), index->word);
    return 0;
}

std::int64_t encodeWait(PioContext& context, PioLine& line) {
    std::int64_t word = 0x2000 + waitPolarity(context, line) * 128;

    std::string sourceWord = nextWord(line.words);
    std::string gluedOffset;  // of «jmppin+3»
    if (sourceWord.starts_with("jmppin+")) {
        gluedOffset = sourceWord.substr(std::string_view("jmppin").size());
        sourceWord.resize(std::string_view("jmppin").size());
    }
    if (sourceWord == "jmppin") {
        versionOneRequired(context, line, "wait jmppin");
        if (relWordGiven(line)) reject(context, line, "WAIT", "unexpected parameter", "rel");
        return word + waitJmpPin * 32 + jmpPinOffset(context, line, gluedOffset);
    }
    std::optional<int> source = lookUp(waitSources, sourceWord);
    if (source) word += *source * 32;
    else reject(context, line, "WAIT", "unexpected parameter", sourceWord);

    if (!source) {
        takeValue(scopeOf(context), line.words);  // the index, so that the tail stays in place
        return word;
    }
    if (source == waitIrq) {
        const std::int64_t block = irqBlockBits(context, line);
        if (block == 0 && relGiven(context, line)) word += 16;
        word += block;
    }
    // Only an IRQ index is relative; after any other, «rel» would end the line unread.
    if (source != waitIrq && relWordGiven(line)) reject(context, line, "WAIT", "unexpected parameter", "rel");
    word += waitIndex(context, line, *source);
    skipWordIf(line.words, "rel");  // so that a side value or delay after it still counts
    return word;
}

// IN and OUT: the source or destination, then the bit count.
template <std::size_t count>
std::int64_t encodeShift(PioContext& context, PioLine& line, std::int64_t word, const OperandName (&names)[count],
                         const std::string& nameMessage, const std::string& countMessage) {
    const std::string name = nextWord(line.words);
    if (std::optional<int> code = lookUp(names, name)) word += *code * 32;
    else reject(context, line, "GEN", nameMessage, name);
    const ValueReading bits = takeValue(scopeOf(context), line.words);
    if (bits.state == ValueState::Fault) reject(context, line, "GEN", bits.fault, bits.detail);
    else if (bits.value >= 1 && bits.value <= 32) word += bits.value % 32;  // 32 is written as 0
    else reject(context, line, "GEN", countMessage, bits.word);  // also a missing count
    return word;
}

std::int64_t encodeIn(PioContext& context, PioLine& line) {
    return encodeShift(context, line, 0x4000, inSources, "Invalid source", "in bit count out of range 1-32");
}

std::int64_t encodeOut(PioContext& context, PioLine& line) {
    return encodeShift(context, line, 0x6000, outDestinations, "Invalid destination", "out bit count out of range 1-32");
}

// PUSH and PULL: their keywords stand in any order and all take effect (the last of
// block and noblock wins); the first other word is left for the side-set and delay.
std::int64_t encodeFifo(PioLine& line, std::int64_t word, std::string_view conditionWord) {
    for (;; nextWord(line.words)) {
        std::string_view next = peekWord(line.words);
        if (next == conditionWord) word |= 0x40;
        else if (next == "block") word |= 0x20;
        else if (next == "noblock") word &= ~std::int64_t{0x20};
        else return word;
    }
}

// A .fifo mode that leaves no FIFO for the instruction would stall it for ever.
std::int64_t encodePush(PioContext& context, PioLine& line) {
    const PioMachine& machine = currentMachine(context.assembler);
    if (machine.fifoGiven && !rxFifoForPush(machine.shiftctrl))
        reject(context, line, "GEN", "FIFO must be configured for 'txrx' or 'rx' to use this instruction", "push");
    return encodeFifo(line, 0x8020, "iffull");
}

std::int64_t encodePull(PioContext& context, PioLine& line) {
    const PioMachine& machine = currentMachine(context.assembler);
    if (machine.fifoGiven && !txFifoForPull(machine.shiftctrl))
        reject(context, line, "GEN", "FIFO must be configured for 'txrx' or 'tx' to use this instruction", "pull");
    return encodeFifo(line, 0x80A0, "ifempty");
}

constexpr int movPindirs = 3;
constexpr std::int64_t rxFifoMove = 0x8010;  // in the PUSH/PULL opcode, bit 7 set for a read
constexpr std::int64_t rxFifoRead = 0x80;
constexpr std::int64_t rxFifoIndexed = 0x08;
constexpr std::int64_t highestRxFifoIndex = 3;

// The index of «rxfifo[y]» or «rxfifo[N]», N 0 to 3: the index bits of the move, or
// nothing after an error.
std::optional<std::int64_t> rxFifoIndex(PioContext& context, PioLine& line) {
    const std::optional<PioWord> index = wordAt(line.words, line.words.next);
    if (!index || index->kind != PioWordKind::Delay) {
        reject(context, line, "GEN", "rxfifo needs an index, [y] or [0-3]", "rxfifo");
        return std::nullopt;
    }
    ++line.words.next;
    if (withoutOuterSpaces(index->text().substr(1, index->text().size() - 2)) == "y") return 0;
    const ValueReading reading = readValueWord(scopeOf(context), *index);
    if (reading.state == ValueState::Fault) reject(context, line, "GEN", reading.fault, reading.detail);
    else if (reading.value >= 0 && reading.value <= highestRxFifoIndex) return rxFifoIndexed | reading.value;
    else reject(context, line, "GEN", "rxfifo index out of range 0-3", reading.word);
    return std::nullopt;
}

// The RX FIFO's entries as registers: «mov rxfifo[i], isr» writes one, «mov osr,
// rxfifo[i]» reads one; no operation on the data.
std::int64_t encodeRxFifoMove(PioContext& context, PioLine& line, bool read, const std::string& other,
                              bool withOperation) {
    versionOneRequired(context, line, "mov rxfifo[], ");
    std::int64_t word = rxFifoMove | (read ? rxFifoRead : 0);
    if (withOperation) reject(context, line, "MOV", "mov rxfifo[] takes no operation", other);
    if (!read && other != "isr") reject(context, line, "MOV", "mov rxfifo[] source must be isr", other);
    if (read && other != "osr") reject(context, line, "MOV", "mov rxfifo[] target must be osr", other);
    const std::uint32_t shiftctrl = currentMachine(context.assembler).shiftctrl;
    if (!fieldValue(shiftctrl, read ? shiftctrl::fjoinRxGet : shiftctrl::fjoinRxPut))
        reject(context, line, "GEN",
               read ? "FIFO must be configured for 'txget' or 'putget' to use this instruction"
                    : "FIFO must be configured for 'txput' or 'putget' to use this instruction",
               "rxfifo");
    return word;
}

// The operation stands as a word of its own or glued to the source: «~ x», «~x». Its
// bits, and the source taken from the line.
std::int64_t movOperation(PioLine& line, std::string& source) {
    source = nextWord(line.words);
    if (source == "!" || source == "~" || source == "::") {
        const std::int64_t bits = source == "::" ? 16 : 8;
        source = nextWord(line.words);
        return bits;
    }
    if (source.starts_with("::")) {
        source.erase(0, 2);
        return 16;
    }
    if (source.starts_with("!") || source.starts_with("~")) {
        source.erase(0, 1);
        return 8;
    }
    return 0;
}

std::int64_t encodeMov(PioContext& context, PioLine& line) {
    std::int64_t word = 0xA000;
    const std::string destination = nextWord(line.words);
    if (destination == "rxfifo") {
        const std::optional<std::int64_t> index = rxFifoIndex(context, line);
        std::string source;
        const std::int64_t operation = movOperation(line, source);
        return encodeRxFifoMove(context, line, false, source, operation != 0) | index.value_or(0);
    }
    if (destination == "pindirs") {
        versionOneRequired(context, line, "mov pindirs");
        word += movPindirs * 32;
    } else if (std::optional<int> code = lookUp(movDestinations, destination)) {
        word += *code * 32;
    } else {
        reject(context, line, "MOV", "Invalid operator Or destination ", destination);
    }
    std::string source;
    const std::int64_t operation = movOperation(line, source);
    if (source == "rxfifo") {
        const std::optional<std::int64_t> index = rxFifoIndex(context, line);
        return encodeRxFifoMove(context, line, true, destination, operation != 0) | index.value_or(0);
    }
    word += operation;
    if (std::optional<int> code = lookUp(movSources, source)) word += *code;
    else reject(context, line, "MOV", "Invalid source", source);
    return word;
}

std::int64_t encodeIrq(PioContext& context, PioLine& line) {
    std::int64_t word = 0xC000;
    const std::int64_t block = irqBlockBits(context, line);
    if (block == 0 && relGiven(context, line)) word += 16;
    word += block;
    const std::string_view mode = peekWord(line.words);
    if (mode == "wait") word += 0x20;
    else if (mode == "clear") word += 0x40;
    if (mode == "set" || mode == "nowait" || mode == "wait" || mode == "clear") nextWord(line.words);
    if (std::optional<ValueReading> number = irqNumber(context, line, "irq")) {
        if (number->value >= 0 && number->value <= 7) word += number->value;
        else reject(context, line, "IRQ", " Invalid interupt, valid interrupts values are (0-7). ", number->word);
    }
    skipWordIf(line.words, "rel");  // so that a side value or delay after it still counts
    return word;
}

std::int64_t encodeSet(PioContext& context, PioLine& line) {
    std::int64_t word = 0xE000;
    std::string destination = nextWord(line.words);
    if (destination == "x") word += 0x20;
    else if (destination == "y") word += 0x40;
    else if (destination == "pindirs") word += 0x80;
    else if (destination != "pins") reject(context, line, "SET", "Invalid destination", destination);

    if (std::optional<ValueReading> data = requiredOperand(context, line, "set")) {
        if (data->value >= 0 && data->value <= 31) word += data->value;
        else reject(context, line, "GEN", "set value out of range 0-31", data->word);
    }
    return word;
}

using Encoder = std::int64_t (*)(PioContext&, PioLine&);

struct Instruction {
    std::string_view name;
    Encoder encode;
};

constexpr Instruction instructions[] = {
    {"nop", encodeNop},   {"jmp", encodeJmp},   {"wait", encodeWait}, {"in", encodeIn},   {"out", encodeOut},
    {"push", encodePush}, {"pull", encodePull}, {"mov", encodeMov},   {"irq", encodeIrq}, {"set", encodeSet},
};

const Instruction* findInstruction(std::string_view word) {
    for (const Instruction& instruction : instructions)
        if (instruction.name == word) return &instruction;
    return nullptr;
}

// Bits 12:8 of an instruction hold the side-set field on top and the delay below it.
// SIDESET_COUNT counts the enable bit when SIDE_EN is set: bit 12 then says a side value
// is present.
constexpr int sideDelayBits = 5;
constexpr int sideDelayLowBit = 8;
constexpr std::int64_t sidePresentBit = std::int64_t{1} << 12;

// The word the cursor gives next is a delay: «[3]», or an unclosed «[3».
bool delayNext(const WordCursor& cursor) { return peekWord(cursor).starts_with("["); }

// "side" comes next, or after the delay that comes next.
bool sideAhead(const WordCursor& cursor) {
    std::size_t at = wordOutsideGroups(cursor, cursor.next);
    if (const std::optional<PioWord> word = wordAt(cursor, at); word && word->text().starts_with("["))
        at = wordOutsideGroups(cursor, at + 1);
    const std::optional<PioWord> word = wordAt(cursor, at);
    return word && word->text() == "side";
}

std::int64_t sideValue(PioContext& context, PioLine& line, int count, int enable, std::int64_t largestSide) {
    nextWord(line.words);  // "side"
    std::optional<ValueReading> value = requiredOperand(context, line, "side");
    if (!value) return 0;
    if (value->value < 0)
        reject(context, line, "GEN", "side value out of range 0-" + std::to_string(largestSide), std::to_string(value->value));
    else if (value->value > largestSide)
        reject(context, line, "SIDE", "side value too big for allocated bits", std::to_string(value->value));
    else
        return (enable ? sidePresentBit : 0) + (value->value << (sideDelayLowBit + sideDelayBits - count));
    return 0;
}

// An unclosed «[3» holds the value of its one term, as «[3]» does.
std::int64_t delayValue(PioContext& context, PioLine& line, std::int64_t largestDelay) {
    const PioWord word = wordAt(line.words, wordOutsideGroups(line.words, line.words.next)).value();
    nextWord(line.words);
    const PioWord unclosed{word.start + 1, word.length - 1, PioWordKind::Plain};
    const ValueReading delay = readValueWord(scopeOf(context), word.kind == PioWordKind::Delay ? word : unclosed);
    if (delay.state == ValueState::Fault) reject(context, line, "GEN", delay.fault, delay.detail);
    else if (delay.value >= 0 && delay.value <= largestDelay) return delay.value << sideDelayLowBit;
    else
        reject(context, line, "DELAY", "Delay value > allowed maximum of " + std::to_string(largestDelay),
               std::to_string(delay.value));
    return 0;
}

// A side value or delay still ahead of the cursor, which nothing would read.
bool sideOrDelayLeft(const WordCursor& cursor) {
    for (std::size_t at = cursor.next; const std::optional<PioWord> word = wordAt(cursor, at); ++at)
        if (word->kind == PioWordKind::Delay || word->text() == "side") return true;
    return false;
}

// Words after the operands are remarks, but a side value or delay after one of them, or
// a second of either, would be lost unread.
void rejectUnreadTail(PioContext& context, PioLine& line) {
    if (sideOrDelayLeft(line.words))
        reject(context, line, "GEN", "word before a side-set or delay is not understood", std::string(peekWord(line.words)));
}

// The side value and the delay, in either order. A group among them is a remark,
// whatever it holds.
std::int64_t addSideSetAndDelay(PioContext& context, PioLine& line, std::int64_t word) {
    const PioMachine& machine = currentMachine(context.assembler);
    const int count = static_cast<int>(fieldValue(machine.pinctrl, pinctrl::sideSetCount));
    const int enable = static_cast<int>(fieldValue(machine.execctrl, execctrl::sideEnable));
    const std::int64_t largestSide = (std::int64_t{1} << sideSetDataBits(machine)) - 1;
    const std::int64_t largestDelay = (std::int64_t{1} << (sideDelayBits - count)) - 1;

    if (enable == 0 && count > 0 && !sideAhead(line.words))
        reject(context, line, "SIDE", "instruction requires SIDE parameter as SIDESET OPT is not set.", "?");
    bool sideTaken = false, delayTaken = false;
    for (;;) {
        if (!sideTaken && peekWord(line.words) == "side") {
            word += sideValue(context, line, count, enable, largestSide);
            sideTaken = true;
        } else if (!delayTaken && delayNext(line.words)) {
            word += delayValue(context, line, largestDelay);
            delayTaken = true;
        } else {
            rejectUnreadTail(context, line);
            return word;
        }
    }
}

// .word inserts the raw value: a side-set or delay after it would be lost.
std::int64_t rawWord(PioContext& context, PioLine& line) {
    std::optional<ValueReading> value = requiredOperand(context, line, ".word");
    if (sideOrDelayLeft(line.words)) reject(context, line, "GEN", ".word takes no side-set or delay", ".word");
    if (!value) return 0;
    if (value->value >= 0 && value->value <= 65535) return value->value;
    reject(context, line, "GEN", ".word value out of range 0-65535", value->word);
    return 0;
}

// The program's first and last addresses, for the SDK's wrap of a program without .wrap.
void noteProgramWord(PioAssembler& assembler) {
    const std::int64_t address = assembler.nextAddress[assembler.pio];
    if (!assembler.firstWordAddress) assembler.firstWordAddress = address;
    assembler.lastWordAddress = address;
}

}  // namespace

bool versionOneRequired(PioContext& context, PioLine& line, const std::string& construct) {
    if (programPioVersion(context.assembler) >= 1) return false;
    reject(context, line, "GEN", "PIO version 1 is required for '" + construct + "'",
           context.assembler.rp2350 ? ".pio_version 0" : "RP2040");
    return true;
}

bool rxFifoForPush(std::uint32_t shiftctrl) {
    return !fieldValue(shiftctrl, shiftctrl::fjoinTx) && !fieldValue(shiftctrl, shiftctrl::fjoinRxPut) &&
           !fieldValue(shiftctrl, shiftctrl::fjoinRxGet);
}

bool txFifoForPull(std::uint32_t shiftctrl) { return !fieldValue(shiftctrl, shiftctrl::fjoinRx); }

bool isInstructionWord(std::string_view word) { return findInstruction(word) != nullptr; }

PioLineResult assembleInstruction(PioContext& context, PioLine& line, const std::string& first) {
    PioAssembler& assembler = context.assembler;
    if (assembler.decodeMode) return {PioLineKind::Done};  // the rest of the block is decoded, not assembled
    const std::int64_t address = assembler.nextAddress[assembler.pio];
    if (address > lastInstructionAddress) {
        // Past the instruction memory: a word there would be loaded over another one.
        reject(context, line, "GEN", "instruction address out of range 0-31", std::to_string(address));
        ++assembler.nextAddress[assembler.pio];
        return {PioLineKind::Done};
    }
    std::int64_t word = first == ".word" ? rawWord(context, line)
                                         : addSideSetAndDelay(context, line, findInstruction(first)->encode(context, line));
    noteProgramWord(assembler);
    ++assembler.nextAddress[assembler.pio];  // a rejected line still takes its address
    if (line.failed) return {PioLineKind::Done};
    return instructionWord(word);
}

PioLineKind decodeDirective(PioContext& context, PioLine& line) {
    PioAssembler& pio = context.assembler;
    pio.decodeMode = true;
    const ValueReading reading = takeValue(scopeOf(context), line.words);
    if (reading.state == ValueState::Fault) {
        rejectPioLine(context, line.source, "GEN", reading.fault, reading.detail);
        return PioLineKind::Done;
    }
    const auto value = static_cast<std::int32_t>(reading.value);
    if (!pio.decodeHeaderWritten) {
        pio.decodeHeaderWritten = true;
        pio.decodeAddress = currentMachine(pio).origin;
        const std::string rule = "'" + std::string(76, '-');
        writeErrorLine(context.errorFile, "\r\n" + rule);
        writeErrorLine(context.errorFile, "'                 Decoded Instructions ");
        writeErrorLine(context.errorFile, rule);
    }
    writeErrorLine(context.errorFile,
                   paddedTo(decodePioWord(pio, context.options.noHints, value), 30) +
                       normalizeSpaces(" '&h" + upperHex(static_cast<std::uint64_t>(pio.decodeAddress)) + " " +
                                       pioCommentOf(line.source)));
    ++pio.decodeAddress;
    return PioLineKind::Nothing;
}

}  // namespace corvane
