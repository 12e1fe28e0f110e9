#include "pio/encoder.h"

#include <algorithm>
#include <optional>

#include "core/text.h"
#include "pio/decoder.h"
#include "pio/errors.h"
#include "pio/registers.h"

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

// The word the cursor gives next, without moving it.
std::string_view peekWord(const WordCursor& cursor) {
    return cursor.next < cursor.words.size() ? std::string_view(cursor.words[cursor.next]) : std::string_view();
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

// A label or number outside the instruction memory would spill into the condition bits.
std::int64_t jumpAddress(PioContext& context, PioLine& line, const std::string& target, bool conditional) {
    std::int64_t address = integerValue(target);
    if (!isPlainNumber(target)) {
        const std::vector<PioLabel>& labels = currentMachine(context.assembler).labels;
        auto found = std::find_if(labels.begin(), labels.end(),
                                  [&](const PioLabel& label) { return label.name == target + ":"; });
        // Unresolved is a soft report: the word is still produced, with the target's numeric value.
        if (found != labels.end()) address = found->address;
        else reportPioError(context, "JMP", conditional ? "label not resolved ->" : "label not resolved", target, 1);
    }
    if (address < 0 || address > lastInstructionAddress) {
        reject(context, line, "GEN", "jmp address out of range 0-31", target);
        return 0;
    }
    return address;
}

std::int64_t encodeNop(PioContext&, PioLine&) { return 0xA042; }  // MOV Y, Y

std::int64_t encodeJmp(PioContext& context, PioLine& line) {
    std::int64_t word = 0x0000;
    std::string target = nextWord(line.words);
    // A word is a condition only when a target follows it: «jmp x» jumps to the label x.
    std::optional<int> condition;
    if (!peekWord(line.words).empty()) condition = lookUp(jmpConditions, target);
    if (condition) {
        word += *condition * 32;
        target = nextWord(line.words);
    }
    return word + jumpAddress(context, line, target, condition.has_value());
}

std::int64_t encodeWait(PioContext& context, PioLine& line) {
    std::int64_t word = 0x2000;
    std::string polarityWord = nextWord(line.words);
    std::int64_t polarity = integerValue(polarityWord);
    if (polarity == 0 || polarity == 1) word += polarity * 128;
    else reject(context, line, "WAIT", "polarity 0 or 1 expected", polarityWord);

    std::string sourceWord = nextWord(line.words);
    std::optional<int> source = lookUp(waitSources, sourceWord);
    if (source) word += *source * 32;
    else reject(context, line, "WAIT", "unexpected parameter", sourceWord);

    std::string indexWord = nextWord(line.words);
    std::int64_t index = integerValue(indexWord);
    if (source == waitIrq) {
        if (line.normal.find("rel") != std::string::npos) word += 16;  // «3_rel» counts too
        if (index >= 0 && index <= 7) word += index;
        else reject(context, line, "GEN", "wait index out of range 0-7", indexWord);
        skipWordIf(line.words, "rel");  // so that a side value or delay after it still counts
    } else if (source) {
        if (index >= 0 && index <= 31) word += index;
        else reject(context, line, "GEN", "wait index out of range 0-31", indexWord);
    }
    return word;
}

// IN and OUT: a name not in the text leaves the field at PINS without a message.
std::int64_t encodeShift(PioContext& context, PioLine& line, std::int64_t word, const LookupText& names,
                         const std::string& countMessage) {
    word += lookUp(names, nextWord(line.words)).value_or(0) * 32;
    std::string countWord = nextWord(line.words);
    std::int64_t count = integerValue(countWord);
    if (count >= 1 && count <= 32) word += count % 32;  // 32 is written as 0
    else reject(context, line, "GEN", countMessage, countWord);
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

    // The operation is a word of its own: «~x» is looked up as a source, and fails.
    std::string source = nextWord(line.words);
    if (source == "!" || source == "~") {
        word += 8;
        source = nextWord(line.words);
    } else if (source == "::") {
        word += 16;
        source = nextWord(line.words);
    }
    if (std::optional<int> code = lookUp(movSources, source)) word += *code;
    else reject(context, line, "MOV", "Invalid source", source);
    return word;
}

std::int64_t encodeIrq(PioContext& context, PioLine& line) {
    std::int64_t word = 0xC000;
    if (line.normal.find("rel") != std::string::npos) word += 16;  // «3_rel» counts too
    std::string numberWord = nextWord(line.words);
    if (numberWord == "set" || numberWord == "nowait") {
        numberWord = nextWord(line.words);
    } else if (numberWord == "wait") {
        word += 0x20;
        numberWord = nextWord(line.words);
    } else if (numberWord == "clear") {
        word += 0x40;
        numberWord = nextWord(line.words);
    }
    std::int64_t number = integerValue(numberWord);
    const std::string message = " Invalid interupt, valid interrupts values are (0-7). ";
    // Numbers 8 to 31 are only reported and still fill the index field; anything wider
    // would run into the mode bits or the opcode, so it fails the line.
    if (number < 0 || number > 31) {
        reject(context, line, "IRQ", message, std::to_string(number));
    } else {
        if (number > 7) reportPioError(context, "IRQ", message, std::to_string(number), 0);
        word += number;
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

    std::string dataWord = nextWord(line.words);
    std::int32_t data = operandValue(dataWord);
    if (data >= 0 && data <= 31) word += data;
    else reject(context, line, "GEN", "set value out of range 0-31", dataWord);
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

std::int64_t addSideSetAndDelay(PioContext& context, PioLine& line, std::int64_t word) {
    const PioMachine& machine = currentMachine(context.assembler);
    const int count = static_cast<int>(fieldValue(machine.pinctrl, pinctrl::sideSetCount));
    const int enable = static_cast<int>(fieldValue(machine.execctrl, execctrl::sideEnable));
    const std::int64_t largestSide = (std::int64_t{1} << sideSetDataBits(machine)) - 1;
    const std::int64_t largestDelay = (std::int64_t{1} << (sideDelayBits - count)) - 1;

    std::string next = nextWord(line.words);
    if (next == "side") {
        std::int32_t value = operandValue(nextWord(line.words));
        if (value < 0)
            reject(context, line, "GEN", "side value out of range 0-" + std::to_string(largestSide), std::to_string(value));
        else if (value > largestSide)
            reject(context, line, "SIDE", "side value too big for allocated bits", std::to_string(value));
        else
            word += (enable ? sidePresentBit : 0) + (std::int64_t{value} << (sideDelayLowBit + sideDelayBits - count));
        next = nextWord(line.words);
    } else if (enable == 0 && count > 0) {
        reject(context, line, "SIDE", "instruction requires SIDE parameter as SIDESET OPT is not set.", "?");
    }

    if (beginsWith(next, "[")) {  // the number reading stops at the "]"
        std::int32_t delay = operandValue(std::string_view(next).substr(1));
        if (delay >= 0 && delay <= largestDelay)
            word += std::int64_t{delay} << sideDelayLowBit;
        else
            reject(context, line, "DELAY", "Delay value > allowed maximum of " + std::to_string(largestDelay),
                   std::to_string(delay));
    }
    return word;
}

// .word inserts the raw value: no side-set or delay follows it.
std::int64_t rawWord(PioContext& context, PioLine& line) {
    std::string valueWord = nextWord(line.words);
    std::int64_t value = integerValue(valueWord);
    if (value >= 0 && value <= 65535) return value;
    reject(context, line, "GEN", ".word value out of range 0-65535", valueWord);
    return 0;
}

}  // namespace

bool isInstructionWord(std::string_view word) { return findInstruction(word) != nullptr; }

PioLineResult assembleInstruction(PioContext& context, PioLine& line, const std::string& first) {
    PioAssembler& assembler = context.assembler;
    if (assembler.decodeMode) return {PioLineKind::Done};  // the rest of the block is decoded, not assembled
    std::int64_t word = first == ".word" ? rawWord(context, line)
                                         : addSideSetAndDelay(context, line, findInstruction(first)->encode(context, line));
    ++assembler.nextAddress[assembler.pio];  // a rejected line still takes its address
    if (line.failed) return {PioLineKind::Done};
    return instructionWord(word);
}

PioLineKind decodeDirective(PioContext& context, PioLine& line) {
    PioAssembler& pio = context.assembler;
    pio.decodeMode = true;
    std::int32_t value = operandValue(directiveValueText(line.source));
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
