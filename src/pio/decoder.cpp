#include "pio/decoder.h"

#include <bit>
#include <charconv>
#include <string_view>

#include "core/text.h"
#include "pio/operands.h"
#include "pio/registers.h"

namespace corvane {
namespace {

constexpr std::string_view opcodeNames[] = {"JMP", "WAIT", "IN", "OUT", "PUSH/PULL", "MOV", "IRQ", "SET"};
constexpr std::string_view jmpConditions[] = {"", "!X", "X--", "!Y", "Y--", "X!=Y", "PIN", "!OSRE"};
constexpr std::string_view outSetDestinations[] = {"PINS", "X", "Y", "NULL", "PINDIRS", "PC", "ISR", "EXEC"};
constexpr std::string_view inSources[] = {"PINS", "X", "Y", "NULL", " ", "PC", "ISR", "OSR"};
constexpr std::string_view movDestinations[] = {"PINS", "X", "Y", "NULL", "EXEC", "PC", "ISR", "OSR"};
constexpr std::string_view movSources[] = {"PINS", "X", "Y", "NULL", " ", "STATUS", "ISR", "OSR"};
constexpr std::string_view waitSources[] = {"GPIO", "PIN", "IRQ", "JMPPIN"};
constexpr std::string_view movOperations[] = {" ", " ! ", " :: ", " "};
// The index bits 4:3 of an IRQ number: this block's, another's on the RP2350, or relative.
constexpr std::string_view irqIndexModes[] = {"", " PREV", " REL", " NEXT"};

constexpr int jmpPinCondition = 6;
constexpr int pinsField = 0;
constexpr int pindirsField = 4;
constexpr int movPindirsField = 3;
constexpr int wordDigits = 16;

// The word as the 16 binary digits the listing reads, most significant first: a wider
// value keeps its first 16 digits.
std::uint32_t wordBits(std::int64_t word) {
    const auto value = static_cast<std::uint64_t>(word);
    const int width = static_cast<int>(std::bit_width(value));
    return static_cast<std::uint32_t>(width <= wordDigits ? value : value >> (width - wordDigits));
}

std::int64_t bitField(std::uint32_t bits, int high, int low) {
    return static_cast<std::int64_t>((bits >> low) & ((1u << (high - low + 1)) - 1));
}

bool bitSet(std::uint32_t bits, int bit) { return (bits >> bit) & 1; }

void appendNumber(std::string& text, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// The binary digits of the 16 that stand from place `from` (0 the most significant) on,
// `length` of them, as far as the 16 reach.
void appendDigits(std::string& text, std::uint32_t bits, std::int64_t from, std::int64_t length) {
    for (std::int64_t place = from; place < from + length && place < wordDigits; ++place)
        text.push_back(bitSet(bits, static_cast<int>(wordDigits - 1 - place)) ? '1' : '0');
}

// The value of those digits.
std::int64_t digitsValue(std::uint32_t bits, std::int64_t from, std::int64_t length) {
    std::int64_t value = 0;
    for (std::int64_t place = from; place < from + length && place < wordDigits; ++place)
        value = value * 2 + (bitSet(bits, static_cast<int>(wordDigits - 1 - place)) ? 1 : 0);
    return value;
}

// «(GP5)», «(GP6,GP5)», «(GP8-GP5)», as pinRangeHint gives them.
void appendPinRangeHint(std::string& text, std::int64_t base, std::int64_t count, bool noHints) {
    if (noHints) return;
    text.push_back('(');
    if (count != 0) {
        text += "GP";
        appendNumber(text, count == 1 ? base : base + count - 1);
        if (count != 1) {
            text += count == 2 ? ",GP" : "-GP";
            appendNumber(text, base);
        }
    }
    text.push_back(')');
}

// What a decoded word is shown with: the assembler's pins and machine, and the hints option.
struct Decoding {
    const PioAssembler& assembler;
    bool noHints;
    std::string& text;
};

void jmpText(const Decoding& d, std::uint32_t bits) {
    d.text += opcodeNames[0];
    d.text.push_back(' ');
    if (const std::int64_t condition = bitField(bits, 7, 5)) (d.text += jmpConditions[condition]).push_back(' ');
    d.text += labelForAddress(d.assembler, bitField(bits, 4, 0));
}

// The flag of an IRQ index: on the RP2350 PREV and NEXT name another block's.
void irqIndexText(const Decoding& d, std::uint32_t bits) {
    appendNumber(d.text, bitField(bits, 2, 0));
    if (!d.assembler.rp2350) {
        if (bitSet(bits, 4)) d.text += " REL";
        return;
    }
    d.text += irqIndexModes[bitField(bits, 4, 3)];
}

// The source number stands in for a name where the source field is 3, which no WAIT
// source of the RP2040 names; on the RP2350 it is the JMP pin and an offset of 0 to 3.
void waitText(const Decoding& d, std::uint32_t bits) {
    d.text += opcodeNames[1];
    d.text.push_back(' ');
    d.text.push_back(bitSet(bits, 7) ? '1' : '0');
    d.text.push_back(' ');
    const std::int64_t source = bitField(bits, 6, 5);
    const std::int64_t index = bitField(bits, 4, 0);
    switch (source) {
        case 0:
            (d.text += waitSources[0]).push_back(' ');
            appendNumber(d.text, index);
            appendPinRangeHint(d.text, index, 1, d.noHints);
            return;
        case 1:
            (d.text += waitSources[1]).push_back(' ');
            appendNumber(d.text, index);
            appendPinRangeHint(d.text, index + d.assembler.inBase, 1, d.noHints);
            return;
        case 2:
            (d.text += waitSources[2]).push_back(' ');
            irqIndexText(d, bits);
            return;
        default:
            if (!d.assembler.rp2350) {
                appendNumber(d.text, source);
                d.text.push_back(' ');
                appendNumber(d.text, index);
                return;
            }
            (d.text += waitSources[3]).push_back(' ');
            appendNumber(d.text, bitField(bits, 1, 0));
            appendPinRangeHint(d.text,
                               fieldValue(currentMachine(d.assembler).execctrl, execctrl::jmpPin) + bitField(bits, 1, 0),
                               1, d.noHints);
    }
}

// A bit count field of 0 means 32.
std::int64_t bitCount(std::uint32_t bits) {
    const std::int64_t count = bitField(bits, 4, 0);
    return count == 0 ? 32 : count;
}

void inText(const Decoding& d, std::uint32_t bits) {
    const std::int64_t source = bitField(bits, 7, 5);
    const std::int64_t count = bitCount(bits);
    ((d.text += opcodeNames[2]).push_back(' '), d.text += inSources[source]).push_back(' ');
    appendNumber(d.text, count);
    if (source == pinsField) appendPinRangeHint(d.text, d.assembler.inBase, count, d.noHints);
}

void outText(const Decoding& d, std::uint32_t bits) {
    const std::int64_t destination = bitField(bits, 7, 5);
    ((d.text += opcodeNames[3]).push_back(' '), d.text += outSetDestinations[destination]).push_back(' ');
    appendNumber(d.text, bitCount(bits));
    if (destination == pinsField || destination == pindirsField)
        appendPinRangeHint(d.text, d.assembler.outBase, d.assembler.outCount, d.noHints);
}

// The RP2350's moves between the ISR or OSR and an RX FIFO entry, bit 4 of PUSH/PULL.
void rxFifoMoveText(const Decoding& d, std::uint32_t bits) {
    d.text += bitSet(bits, 7) ? "MOV OSR RXFIFO[" : "MOV RXFIFO[";
    if (bitSet(bits, 3)) appendNumber(d.text, bitField(bits, 1, 0));
    else d.text.push_back('Y');
    d.text += bitSet(bits, 7) ? "]" : "] ISR";
}

// The pieces keep their spaces, so IFFULL and BLOCK stand two spaces apart.
void pushPullText(const Decoding& d, std::uint32_t bits) {
    if (d.assembler.rp2350 && bitSet(bits, 4)) return rxFifoMoveText(d, bits);
    const bool pull = bitSet(bits, 7);
    d.text += pull ? "PULL" : "PUSH";
    if (bitSet(bits, 6)) d.text += pull ? " IFEMPTY " : " IFFULL ";
    d.text += bitSet(bits, 5) ? " BLOCK " : " NOBLOCK ";
}

// MOV Y, Y is the canonical no-operation word. The RP2350 moves to PINDIRS where the
// RP2040 has no destination.
void movText(const Decoding& d, std::uint32_t bits) {
    const std::size_t start = d.text.size();
    const std::int64_t destination = bitField(bits, 7, 5);
    (d.text += opcodeNames[5]).push_back(' ');
    d.text += d.assembler.rp2350 && destination == movPindirsField ? std::string_view("PINDIRS")
                                                                    : movDestinations[destination];
    d.text += movOperations[bitField(bits, 4, 3)];
    d.text += movSources[bitField(bits, 2, 0)];
    if (std::string_view(d.text).substr(start) == "MOV Y Y") d.text.replace(start, std::string::npos, "NOP");
}

void irqText(const Decoding& d, std::uint32_t bits) {
    (d.text += opcodeNames[6]).push_back(' ');
    d.text += bitSet(bits, 6) ? "CLEAR " : bitSet(bits, 5) ? "WAIT " : "NOWAIT ";
    irqIndexText(d, bits);
}

// SET data to pins shows as many binary digits as there are SET pins.
void setText(const Decoding& d, std::uint32_t bits) {
    const PioAssembler& assembler = d.assembler;
    const std::int64_t destination = bitField(bits, 7, 5);
    ((d.text += opcodeNames[7]).push_back(' '), d.text += outSetDestinations[destination]);
    if (destination != pinsField && destination != pindirsField) {
        d.text.push_back(' ');
        appendNumber(d.text, bitField(bits, 4, 0));
        return;
    }
    d.text += " &b";
    appendDigits(d.text, bits, wordDigits - assembler.setCount, assembler.setCount);
    appendPinRangeHint(d.text, assembler.setBase, assembler.setCount, d.noHints);
}

void instructionText(const Decoding& d, std::uint32_t bits) {
    switch (bitField(bits, 15, 13)) {
        case 0: return jmpText(d, bits);
        case 1: return waitText(d, bits);
        case 2: return inText(d, bits);
        case 3: return outText(d, bits);
        case 4: return pushPullText(d, bits);
        case 5: return movText(d, bits);
        case 6: return irqText(d, bits);
        default: return setText(d, bits);
    }
}

// JMP PIN names its pin, the JMP_PIN field, after everything else.
void jmpPinSuffix(const Decoding& d, std::uint32_t bits) {
    if (bitField(bits, 15, 13) != 0 || bitField(bits, 7, 5) != jmpPinCondition) return;
    d.text += " 'GP";
    appendNumber(d.text, fieldValue(currentMachine(d.assembler).execctrl, execctrl::jmpPin));
}

std::size_t characterCountFrom(const std::string& text, std::size_t start) {
    return characterCount(std::string_view(text).substr(start));
}

// The side-set value, shown when the word carries one, and the delay in the bits that
// side-set leaves free.
void withSideSetAndDelay(const Decoding& d, std::size_t start, std::uint32_t bits) {
    const PioAssembler& assembler = d.assembler;
    const PioMachine& machine = currentMachine(assembler);
    const std::int64_t count = fieldValue(machine.pinctrl, pinctrl::sideSetCount);
    const bool opt = fieldValue(machine.execctrl, execctrl::sideEnable) != 0;
    const std::int64_t sideBits = sideSetDataBits(machine);
    if (sideBits > 0 && (!opt || bitSet(bits, 12))) {
        constexpr std::size_t sideColumn = 23;
        if (const std::size_t shown = characterCountFrom(d.text, start); shown < sideColumn)
            d.text.append(sideColumn - shown, ' ');
        d.text += " SIDE &b";
        appendDigits(d.text, bits, opt ? 4 : 3, sideBits);
        appendPinRangeHint(d.text, assembler.sideSetBase, sideBits, d.noHints);
    }
    const std::int64_t delayLength = count < 5 ? 5 - count : 0;
    if (const std::int64_t delay = digitsValue(bits, count + 3, delayLength); delay > 0) {
        d.text.push_back('[');
        appendNumber(d.text, delay);
        d.text.push_back(']');
    }
}

// The decoded word, appended to the text.
void appendDecodedWord(std::string& text, const PioAssembler& assembler, bool noHints, std::int64_t word) {
    const Decoding decoding{assembler, noHints, text};
    const std::uint32_t bits = wordBits(word);
    const std::size_t start = text.size();
    instructionText(decoding, bits);
    withSideSetAndDelay(decoding, start, bits);
    const std::size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos || end < start ? start : end + 1);
    jmpPinSuffix(decoding, bits);
}

// The source's comment with runs of spaces made one, as normalizeSpaces makes it, after
// " ;".
void appendListingComment(std::string& text, std::string_view comment) {
    const std::size_t start = text.size();
    text.push_back(';');
    for (char c : comment) {
        if (c == ' ' && text.back() == ' ') continue;
        text.push_back(c);
    }
    if (text.size() > start + 1 && text.back() == ' ') text.pop_back();
}

}  // namespace

std::int64_t sideSetDataBits(const PioMachine& machine) {
    // Both fields are made signed before subtracting, so an enable bit with a count of 0 gives -1,
    // which the callers' tests treat as no side-set, and not a huge number.
    return static_cast<std::int64_t>(fieldValue(machine.pinctrl, pinctrl::sideSetCount)) -
           static_cast<std::int64_t>(fieldValue(machine.execctrl, execctrl::sideEnable));
}

std::string decodePioWord(const PioAssembler& assembler, bool noHints, std::int64_t word) {
    std::string text;
    appendDecodedWord(text, assembler, noHints, word);
    return text;
}

std::string labelForAddress(const PioAssembler& assembler, std::int64_t address) {
    const auto& firstNameAt = currentMachine(assembler).labels.firstNameAt;
    const auto label = firstNameAt.find(address);
    // Label names are stored with one closing character that the listing leaves off; an address
    // without a label is shown as its number.
    return label == firstNameAt.end() ? std::to_string(address) : dropLastCharacters(label->second, 1);
}

std::string listingText(const PioAssembler& assembler, bool noHints, std::int64_t word, const std::string& sourceLine) {
    const std::size_t width = noHints ? 30 : 48;
    std::string text;
    text.reserve(width + sourceLine.size() + 4);
    appendDecodedWord(text, assembler, noHints, word);
    if (const std::size_t shown = characterCount(text); shown < width) text.append(width - shown, ' ');
    const std::size_t apostrophe = sourceLine.find('\'');
    appendListingComment(text, apostrophe == std::string::npos ? std::string_view(sourceLine)
                                                               : std::string_view(sourceLine).substr(apostrophe + 1));
    text += "\r\n";
    return text;
}

}  // namespace corvane
