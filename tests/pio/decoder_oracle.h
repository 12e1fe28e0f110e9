// The decoder as it was first written, on the 16 binary digits of a word as a text: the
// oracle that the decoder, which reads the word's fields as integers, is checked against.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"
#include "pio/decoder.h"
#include "pio/operands.h"
#include "pio/registers.h"

namespace corvane::oracle {


const char* const opcodeNames[] = {"JMP", "WAIT", "IN", "OUT", "PUSH/PULL", "MOV", "IRQ", "SET"};
const char* const jmpConditions[] = {"", "!X", "X--", "!Y", "Y--", "X!=Y", "PIN", "!OSRE"};
const char* const outSetDestinations[] = {"PINS", "X", "Y", "NULL", "PINDIRS", "PC", "ISR", "EXEC"};
const char* const inSources[] = {"PINS", "X", "Y", "NULL", " ", "PC", "ISR", "OSR"};
const char* const movDestinations[] = {"PINS", "X", "Y", "NULL", "EXEC", "PC", "ISR", "OSR"};
const char* const movSources[] = {"PINS", "X", "Y", "NULL", " ", "STATUS", "ISR", "OSR"};
const char* const waitSources[] = {"GPIO", "PIN", "IRQ", "JMPPIN"};
// The index bits 4:3 of an IRQ number: this block's, another's on the RP2350, or relative.
const char* const irqIndexModes[] = {"", " PREV", " REL", " NEXT"};
const char* const movOperations[] = {" ", " ! ", " :: ", " "};

// What a decoded word is shown with: the assembler's pins and machine, and the hints option.
struct Decoding {
    const PioAssembler& assembler;
    bool noHints;
};

constexpr int jmpPinCondition = 6;
constexpr int pinsField = 0;
constexpr int pindirsField = 4;
constexpr int movPindirsField = 3;

// The word in binary, most significant bit first, as 16 characters; a wider value keeps
// its first 16 digits.
inline std::string wordBits(std::int64_t word) {
    std::uint64_t value = static_cast<std::uint64_t>(word);
    std::string bits;
    do {
        bits.insert(bits.begin(), static_cast<char>('0' + (value & 1)));
        value >>= 1;
    } while (value != 0);
    if (bits.size() < 16) bits.insert(0, 16 - bits.size(), '0');
    return bits.substr(0, 16);
}

// Bits high down to low of the 16-character binary text.
inline std::int64_t bitField(const std::string& bits, int high, int low) {
    return binaryTextValue(std::string_view(bits).substr(15 - high, high - low + 1));
}

inline bool bitSet(const std::string& bits, int bit) { return bits[15 - bit] == '1'; }

inline std::string jmpText(const Decoding& decoding, const std::string& bits) {
    std::string target = corvane::labelForAddress(decoding.assembler, bitField(bits, 4, 0));
    std::int64_t condition = bitField(bits, 7, 5);
    if (condition == 0) return std::string(opcodeNames[0]) + " " + target;
    return std::string(opcodeNames[0]) + " " + jmpConditions[condition] + " " + target;
}

// The flag of an IRQ index: on the RP2350 PREV and NEXT name another block's.
inline std::string irqIndexText(const Decoding& decoding, const std::string& bits) {
    const std::string flag = std::to_string(bitField(bits, 2, 0));
    if (!decoding.assembler.rp2350) return flag + (bitSet(bits, 4) ? " REL" : "");
    return flag + irqIndexModes[bitField(bits, 4, 3)];
}

// The source number stands in for a name where the source field is 3, which no WAIT
// source of the RP2040 names; on the RP2350 it is the JMP pin and an offset of 0 to 3.
inline std::string waitText(const Decoding& decoding, const std::string& bits) {
    const bool noHints = decoding.noHints;
    std::string head = std::string(opcodeNames[1]) + " " + bits[8] + " ";
    std::int64_t source = bitField(bits, 6, 5);
    std::int64_t index = bitField(bits, 4, 0);
    switch (source) {
        case 0: return head + waitSources[0] + " " + std::to_string(index) + pinRangeHint(index, 1, noHints);
        case 1:
            return head + waitSources[1] + " " + std::to_string(index) +
                   pinRangeHint(index + decoding.assembler.inBase, 1, noHints);
        case 2: return head + waitSources[2] + " " + irqIndexText(decoding, bits);
        default:
            if (!decoding.assembler.rp2350) return head + std::to_string(source) + " " + std::to_string(index);
            return head + waitSources[3] + " " + std::to_string(bitField(bits, 1, 0)) +
                   pinRangeHint(fieldValue(currentMachine(decoding.assembler).execctrl, execctrl::jmpPin) +
                                    bitField(bits, 1, 0),
                                1, noHints);
    }
}

// A bit count field of 0 means 32.
inline std::int64_t bitCount(const std::string& bits) {
    std::int64_t count = bitField(bits, 4, 0);
    return count == 0 ? 32 : count;
}

inline std::string inText(const Decoding& decoding, const std::string& bits) {
    std::int64_t source = bitField(bits, 7, 5);
    std::int64_t count = bitCount(bits);
    std::string text = std::string(opcodeNames[2]) + " " + inSources[source] + " " + std::to_string(count);
    if (source == pinsField) text += pinRangeHint(decoding.assembler.inBase, count, decoding.noHints);
    return text;
}

inline std::string outText(const Decoding& decoding, const std::string& bits) {
    std::int64_t destination = bitField(bits, 7, 5);
    std::string text =
        std::string(opcodeNames[3]) + " " + outSetDestinations[destination] + " " + std::to_string(bitCount(bits));
    if (destination == pinsField || destination == pindirsField)
        text += pinRangeHint(decoding.assembler.outBase, decoding.assembler.outCount, decoding.noHints);
    return text;
}

// The RP2350's moves between the ISR or OSR and an RX FIFO entry, bit 4 of PUSH/PULL.
inline std::string rxFifoMoveText(const std::string& bits) {
    const std::string entry = "RXFIFO[" + (bitSet(bits, 3) ? std::to_string(bitField(bits, 1, 0)) : "Y") + "]";
    return bitSet(bits, 7) ? "MOV OSR " + entry : "MOV " + entry + " ISR";
}

// The pieces keep their spaces, so IFFULL and BLOCK stand two spaces apart.
inline std::string pushPullText(const Decoding& decoding, const std::string& bits) {
    if (decoding.assembler.rp2350 && bitSet(bits, 4)) return rxFifoMoveText(bits);
    const bool pull = bitSet(bits, 7);
    std::string text = pull ? "PULL" : "PUSH";
    if (bitSet(bits, 6)) text += pull ? " IFEMPTY " : " IFFULL ";
    text += bitSet(bits, 5) ? " BLOCK " : " NOBLOCK ";
    return text;
}

// MOV Y, Y is the canonical no-operation word. The RP2350 moves to PINDIRS where the
// RP2040 has no destination.
inline std::string movText(const Decoding& decoding, const std::string& bits) {
    const std::int64_t destination = bitField(bits, 7, 5);
    const char* destinationName =
        decoding.assembler.rp2350 && destination == movPindirsField ? "PINDIRS" : movDestinations[destination];
    std::string text = std::string(opcodeNames[5]) + " " + destinationName + movOperations[bitField(bits, 4, 3)] +
                       movSources[bitField(bits, 2, 0)];
    return text == "MOV Y Y" ? "NOP" : text;
}

inline std::string irqText(const Decoding& decoding, const std::string& bits) {
    const char* mode = bitSet(bits, 6) ? "CLEAR " : bitSet(bits, 5) ? "WAIT " : "NOWAIT ";
    return std::string(opcodeNames[6]) + " " + mode + irqIndexText(decoding, bits);
}

// SET data to pins shows as many binary digits as there are SET pins.
inline std::string setText(const Decoding& decoding, const std::string& bits) {
    const PioAssembler& assembler = decoding.assembler;
    std::int64_t destination = bitField(bits, 7, 5);
    std::string text = std::string(opcodeNames[7]) + " " + outSetDestinations[destination];
    if (destination != pinsField && destination != pindirsField) return text + " " + std::to_string(bitField(bits, 4, 0));
    return text + " &b" + bits.substr(16 - assembler.setCount) +
           pinRangeHint(assembler.setBase, assembler.setCount, decoding.noHints);
}

inline std::string instructionText(const Decoding& decoding, const std::string& bits) {
    switch (bitField(bits, 15, 13)) {
        case 0: return jmpText(decoding, bits);
        case 1: return waitText(decoding, bits);
        case 2: return inText(decoding, bits);
        case 3: return outText(decoding, bits);
        case 4: return pushPullText(decoding, bits);
        case 5: return movText(decoding, bits);
        case 6: return irqText(decoding, bits);
        default: return setText(decoding, bits);
    }
}

// JMP PIN names its pin, the JMP_PIN field, after everything else.
inline std::string jmpPinSuffix(const Decoding& decoding, const std::string& bits) {
    if (bitField(bits, 15, 13) != 0 || bitField(bits, 7, 5) != jmpPinCondition) return {};
    return " 'GP" + std::to_string(fieldValue(currentMachine(decoding.assembler).execctrl, execctrl::jmpPin));
}

// The side-set value, shown when the word carries one, and the delay in the bits that
// side-set leaves free.
inline std::string withSideSetAndDelay(const Decoding& decoding, std::string text, const std::string& bits) {
    const PioAssembler& assembler = decoding.assembler;
    const PioMachine& machine = currentMachine(assembler);
    const std::int64_t count = fieldValue(machine.pinctrl, pinctrl::sideSetCount);
    const bool opt = fieldValue(machine.execctrl, execctrl::sideEnable) != 0;
    const std::int64_t sideBits = corvane::sideSetDataBits(machine);
    if (sideBits > 0 && (!opt || bitSet(bits, 12))) {
        text = paddedTo(text, 23) + " SIDE &b" + bits.substr(opt ? 4 : 3, static_cast<std::size_t>(sideBits)) +
               pinRangeHint(assembler.sideSetBase, sideBits, decoding.noHints);
    }
    const std::int64_t delayLength = count < 5 ? 5 - count : 0;
    std::int64_t delay = binaryTextValue(std::string_view(bits).substr(count + 3, delayLength));
    if (delay > 0) text += "[" + std::to_string(delay) + "]";
    return text;
}


inline std::string decodePioWord(const PioAssembler& assembler, bool noHints, std::int64_t word) {
    const Decoding decoding{assembler, noHints};
    const std::string bits = wordBits(word);
    std::string text = withSideSetAndDelay(decoding, instructionText(decoding, bits), bits);
    text.erase(text.find_last_not_of(' ') + 1);
    return text + jmpPinSuffix(decoding, bits);
}

inline std::string listingText(const PioAssembler& assembler, bool noHints, std::int64_t word, const std::string& sourceLine) {
    const std::size_t width = noHints ? 30 : 48;
    return paddedTo(oracle::decodePioWord(assembler, noHints, word), width) + normalizeSpaces(" ;" + pioCommentOf(sourceLine)) +
           "\r\n";
}

}  // namespace corvane::oracle
