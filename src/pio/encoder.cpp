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

// The names of one operand position stand in slots of equal width; the slot in which
// the key of a word (its first keyLength characters) is first found is the field value.
// Keys match across slot borders too, so «pinloop» selects PIN and "p" selects GPIO.
struct LookupText {
    std::string_view text;
    std::size_t keyLength;
    std::size_t slotWidth;
    int offset;
};

constexpr LookupText jmpConditions{"  !x x--!y y--x!=pin!os", 3, 3, 0};
constexpr LookupText waitSources{"  gpipinirq", 3, 3, 1};
constexpr LookupText inSources{"   pinsx   y   null        isr osr", 4, 4, 1};
constexpr LookupText outDestinations{"   pinsx   y   nullpindpc  isr exec", 4, 4, 1};
constexpr LookupText movDestinations{"  pinx  y     exepc isrosr", 3, 3, 1};
constexpr LookupText movSources{"  pinx  y  nul   staisrosr", 3, 3, 1};

constexpr int waitIrq = 2;

// The field value that the word selects, or nothing when its key is not in the text.
// An empty word is never found: a missing operand is not the first name of the text.
std::optional<int> lookUp(const LookupText& lookup, std::string_view word) {
    if (word.empty()) return std::nullopt;
    std::size_t at = findIgnoringCase(lookup.text, word.substr(0, lookup.keyLength));
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<int>((at + 1) / lookup.slotWidth) - lookup.offset;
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

ValueScope scopeOf(const PioContext& context) { return {context.assembler}; }

// The next value of the line; a fault is reported, and so is a missing value, naming the
// instruction that needs it. Neither gives a value.
std::optional<ValueReading> requiredOperand(PioContext& context, PioLine& line, NumberRule rule,
                                            const std::string& instruction) {
    ValueReading reading = takeValue(scopeOf(context), line.words, rule);
    if (reading.state == ValueState::Value) return reading;
    if (reading.state == ValueState::Fault) reject(context, line, "GEN", reading.fault, reading.detail);
    else reject(context, line, "GEN", "value missing", instruction);
    return std::nullopt;
}

// "rel" as a word or inside one («3_rel»), but not inside a defined name or a group.
bool relGiven(const PioContext& context, const PioLine& line) {
    const std::vector<PioWord>& words = allWords(line.words);
    return std::any_of(words.begin() + 1, words.end(), [&](const PioWord& word) {
        return word.kind == PioWordKind::Plain && word.text().find("rel") != std::string::npos &&
               !findDefine(scopeOf(context), word.text());
    });
}

// The position of the first word at or after `at` that is not a remark.
std::size_t meaningfulWordAt(const WordCursor& cursor, std::size_t at) {
    for (std::optional<PioWord> word; (word = wordAt(cursor, at)) && isRemark(*word);) ++at;
    return at;
}

// A jump target can stand at the position: a word that is neither "side" nor a delay.
bool targetAt(const WordCursor& cursor, std::size_t at) {
    const std::optional<PioWord> word = wordAt(cursor, at);
    return word && word->kind != PioWordKind::Delay && word->text() != "side";
}

// A number, a label, a define or an expression; a name that is none of them is a soft
// report: the word is still produced, with the target's numeric value. An address
// outside the instruction memory would spill into the condition bits.
std::int64_t jumpAddress(PioContext& context, PioLine& line, bool conditional) {
    WordCursor& words = line.words;
    const std::size_t at = meaningfulWordAt(words, words.next);
    std::int64_t address = 0;
    std::string target;
    if (const std::optional<PioWord> group = wordAt(words, at); group && group->kind == PioWordKind::Group) {
        words.next = at + 1;
        const ValueReading reading = readValueWord(scopeOf(context), *group, NumberRule::Integer);
        if (reading.state == ValueState::Fault) {
            reject(context, line, "GEN", reading.fault, reading.detail);
            return 0;
        }
        target = reading.word;
        address = reading.value;
    } else {
        target = nextWord(words);
        address = integerValue(target);
        if (!isPlainNumber(target) && !isSdkNumber(target)) {
            if (std::optional<std::int32_t> label = labelAddress(context.assembler, target + ":")) {
                address = *label;
            } else if (findDefine(scopeOf(context), target)) {
                const PioWord word{target.data(), static_cast<std::uint32_t>(target.size())};
                const ValueReading reading = readValueWord(scopeOf(context), word, NumberRule::Integer);
                if (reading.state == ValueState::Fault) {
                    reject(context, line, "GEN", reading.fault, reading.detail);
                    return 0;
                }
                address = reading.value;
            } else {
                reportPioError(context, "JMP", conditional ? "label not resolved ->" : "label not resolved", target, 1);
            }
        }
    }
    if (address < 0 || address > lastInstructionAddress) {
        reject(context, line, "GEN", "jmp address out of range 0-31", target);
        return 0;
    }
    return address;
}

std::int64_t encodeNop(PioContext&, PioLine&) { return 0xA042; }  // MOV Y, Y

// A word is a condition only when a target follows it: «jmp x» jumps to the label x.
std::int64_t encodeJmp(PioContext& context, PioLine& line) {
    WordCursor& words = line.words;
    const std::size_t first = meaningfulWordAt(words, words.next);
    std::optional<int> condition;
    const std::optional<PioWord> word = wordAt(words, first);
    if (word && word->kind == PioWordKind::Plain && targetAt(words, meaningfulWordAt(words, first + 1)))
        condition = lookUp(jmpConditions, word->text());
    if (condition) words.next = first + 1;
    return condition.value_or(0) * 32 + jumpAddress(context, line, condition.has_value());
}

bool isWaitSourceName(std::string_view word) { return word == "gpio" || word == "pin" || word == "irq"; }

// The polarity may be left out, as in the SDK: «wait irq 4» waits for 1.
std::int64_t waitPolarity(PioContext& context, PioLine& line) {
    if (isWaitSourceName(peekWord(line.words))) return 1;
    const ValueReading reading = takeValue(scopeOf(context), line.words, NumberRule::Integer);
    if (reading.state == ValueState::Fault) {
        reject(context, line, "GEN", reading.fault, reading.detail);
        return 0;
    }
    if (reading.value == 0 || reading.value == 1) return reading.value;
    reject(context, line, "WAIT", "polarity 0 or 1 expected", reading.word);
    return 0;
}

std::int64_t encodeWait(PioContext& context, PioLine& line) {
    std::int64_t word = 0x2000 + waitPolarity(context, line) * 128;

    std::string sourceWord = nextWord(line.words);
    std::optional<int> source = lookUp(waitSources, sourceWord);
    if (source) word += *source * 32;
    else reject(context, line, "WAIT", "unexpected parameter", sourceWord);

    if (!source) {
        takeValue(scopeOf(context), line.words, NumberRule::Integer);  // the index, so that the tail stays in place
        return word;
    }
    const std::int64_t highestIndex = source == waitIrq ? 7 : 31;
    if (source == waitIrq && relGiven(context, line)) word += 16;
    if (std::optional<ValueReading> index = requiredOperand(context, line, NumberRule::Integer, "wait")) {
        if (index->value >= 0 && index->value <= highestIndex) word += index->value;
        else reject(context, line, "GEN", "wait index out of range 0-" + std::to_string(highestIndex), index->word);
    }
    if (source == waitIrq) skipWordIf(line.words, "rel");  // so that a side value or delay after it still counts
    return word;
}

// IN and OUT: a name not in the text leaves the field at PINS without a message.
std::int64_t encodeShift(PioContext& context, PioLine& line, std::int64_t word, const LookupText& names,
                         const std::string& countMessage) {
    word += lookUp(names, nextWord(line.words)).value_or(0) * 32;
    const ValueReading count = takeValue(scopeOf(context), line.words, NumberRule::Integer);
    if (count.state == ValueState::Fault) reject(context, line, "GEN", count.fault, count.detail);
    else if (count.value >= 1 && count.value <= 32) word += count.value % 32;  // 32 is written as 0
    else reject(context, line, "GEN", countMessage, count.word);  // also a missing count
    return word;
}

std::int64_t encodeIn(PioContext& context, PioLine& line) {
    return encodeShift(context, line, 0x4000, inSources, "in bit count out of range 1-32");
}

std::int64_t encodeOut(PioContext& context, PioLine& line) {
    return encodeShift(context, line, 0x6000, outDestinations, "out bit count out of range 1-32");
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

std::int64_t encodePush(PioContext&, PioLine& line) { return encodeFifo(line, 0x8020, "iffull"); }
std::int64_t encodePull(PioContext&, PioLine& line) { return encodeFifo(line, 0x80A0, "ifempty"); }

std::int64_t encodeMov(PioContext& context, PioLine& line) {
    std::int64_t word = 0xA000;
    std::string destination = nextWord(line.words);
    if (std::optional<int> code = lookUp(movDestinations, destination)) word += *code * 32;
    else reject(context, line, "MOV", "Invalid operator Or destination ", destination);

    // The operation stands as a word of its own or glued to the source: «~ x», «~x».
    std::string source = nextWord(line.words);
    if (source == "!" || source == "~" || source == "::") {
        word += source == "::" ? 16 : 8;
        source = nextWord(line.words);
    } else if (source.starts_with("::")) {
        word += 16;
        source.erase(0, 2);
    } else if (source.starts_with("!") || source.starts_with("~")) {
        word += 8;
        source.erase(0, 1);
    }
    if (std::optional<int> code = lookUp(movSources, source)) word += *code;
    else reject(context, line, "MOV", "Invalid source", source);
    return word;
}

std::int64_t encodeIrq(PioContext& context, PioLine& line) {
    std::int64_t word = 0xC000;
    if (relGiven(context, line)) word += 16;
    const std::string_view mode = peekWord(line.words);
    if (mode == "wait") word += 0x20;
    else if (mode == "clear") word += 0x40;
    if (mode == "set" || mode == "nowait" || mode == "wait" || mode == "clear") nextWord(line.words);
    if (std::optional<ValueReading> number = requiredOperand(context, line, NumberRule::Integer, "irq")) {
        const std::string message = " Invalid interupt, valid interrupts values are (0-7). ";
        // Numbers 8 to 31 are only reported and still fill the index field; anything wider
        // would run into the mode bits or the opcode, so it fails the line.
        if (number->value < 0 || number->value > 31) {
            reject(context, line, "IRQ", message, std::to_string(number->value));
        } else {
            if (number->value > 7) reportPioError(context, "IRQ", message, std::to_string(number->value), 0);
            word += number->value;
        }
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

    if (std::optional<ValueReading> data = requiredOperand(context, line, NumberRule::Operand, "set")) {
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
    std::optional<ValueReading> value = requiredOperand(context, line, NumberRule::Operand, "side");
    if (!value) return 0;
    if (value->value < 0)
        reject(context, line, "GEN", "side value out of range 0-" + std::to_string(largestSide), std::to_string(value->value));
    else if (value->value > largestSide)
        reject(context, line, "SIDE", "side value too big for allocated bits", std::to_string(value->value));
    else
        return (enable ? sidePresentBit : 0) + (value->value << (sideDelayLowBit + sideDelayBits - count));
    return 0;
}

// The reading of an unclosed «[3» stops at the end of its number, as «3]» does.
std::int64_t delayValue(PioContext& context, PioLine& line, std::int64_t largestDelay) {
    const PioWord word = wordAt(line.words, wordOutsideGroups(line.words, line.words.next)).value();
    nextWord(line.words);
    ValueReading delay{ValueState::Value, operandValue(word.text().substr(1)), std::string(word.text()), {}, {}};
    if (word.kind == PioWordKind::Delay) delay = readValueWord(scopeOf(context), word, NumberRule::Operand);
    if (delay.state == ValueState::Fault) reject(context, line, "GEN", delay.fault, delay.detail);
    else if (delay.value >= 0 && delay.value <= largestDelay) return delay.value << sideDelayLowBit;
    else
        reject(context, line, "DELAY", "Delay value > allowed maximum of " + std::to_string(largestDelay),
               std::to_string(delay.value));
    return 0;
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
            return word;
        }
    }
}

// .word inserts the raw value: no side-set or delay follows it.
std::int64_t rawWord(PioContext& context, PioLine& line) {
    std::optional<ValueReading> value = requiredOperand(context, line, NumberRule::Integer, ".word");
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
    const ValueReading reading = takeValue(scopeOf(context), line.words, NumberRule::Operand);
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
