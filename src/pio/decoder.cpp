#include "pio/decoder.h"

#include <string_view>

#include "driver/run.h"
#include "pio/operands.h"
#include "preproc/text.h"

namespace corvane {
namespace {

const char* const opcodeNames[] = {"JMP", "WAIT", "IN", "OUT", "PUSH/PULL", "MOV", "IRQ", "SET"};
const char* const jmpConditions[] = {"", "!X", "X--", "!Y", "Y--", "X!=Y", "PIN", "!OSRE"};
const char* const outSetDestinations[] = {"PINS", "X", "Y", "NULL", "PINDIRS", "PC", "ISR", "EXEC"};
const char* const inSources[] = {"PINS", "X", "Y", "NULL", " ", "PC", "ISR", "OSR"};
const char* const movDestinations[] = {"PINS", "X", "Y", "NULL", "EXEC", "PC", "ISR", "OSR"};
const char* const movSources[] = {"PINS", "X", "Y", "NULL", " ", "STATUS", "ISR", "OSR"};
const char* const waitSources[] = {"GPIO", "PIN", "IRQ"};
const char* const movOperations[] = {" ", " ! ", " :: ", " "};

constexpr int jmpPinCondition = 6;
constexpr int pinsField = 0;
constexpr int pindirsField = 4;

// The word in binary, most significant bit first, as 16 characters; a wider value keeps
// its first 16 digits.
std::string wordBits(std::int64_t word) {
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
std::int64_t bitField(const std::string& bits, int high, int low) {
    return binaryTextValue(std::string_view(bits).substr(15 - high, high - low + 1));
}

bool bitSet(const std::string& bits, int bit) { return bits[15 - bit] == '1'; }

std::string jmpText(const Run& run, const std::string& bits) {
    std::string target = labelForAddress(run, bitField(bits, 4, 0));
    std::int64_t condition = bitField(bits, 7, 5);
    if (condition == 0) return std::string(opcodeNames[0]) + " " + target;
    return std::string(opcodeNames[0]) + " " + jmpConditions[condition] + " " + target;
}

// The source number stands in for a name where the source field is 3, which no WAIT
// source names.
std::string waitText(const Run& run, const std::string& bits) {
    const bool noHints = run.pasm.noHints;
    std::string head = std::string(opcodeNames[1]) + " " + bits[8] + " ";
    std::int64_t source = bitField(bits, 6, 5);
    std::int64_t index = bitField(bits, 4, 0);
    switch (source) {
        case 0: return head + waitSources[0] + " " + std::to_string(index) + pinRangeHint(index, 1, noHints);
        case 1:
            return head + waitSources[1] + " " + std::to_string(index) +
                   pinRangeHint(index + run.pio.inBase, 1, noHints);
        case 2: return head + waitSources[2] + " " + std::to_string(bitField(bits, 2, 0)) + (bitSet(bits, 4) ? " REL" : "");
        default: return head + std::to_string(source) + " " + std::to_string(index);
    }
}

// A bit count field of 0 means 32.
std::int64_t bitCount(const std::string& bits) {
    std::int64_t count = bitField(bits, 4, 0);
    return count == 0 ? 32 : count;
}

std::string inText(const Run& run, const std::string& bits) {
    std::int64_t source = bitField(bits, 7, 5);
    std::int64_t count = bitCount(bits);
    std::string text = std::string(opcodeNames[2]) + " " + inSources[source] + " " + std::to_string(count);
    if (source == pinsField) text += pinRangeHint(run.pio.inBase, count, run.pasm.noHints);
    return text;
}

std::string outText(const Run& run, const std::string& bits) {
    std::int64_t destination = bitField(bits, 7, 5);
    std::string text =
        std::string(opcodeNames[3]) + " " + outSetDestinations[destination] + " " + std::to_string(bitCount(bits));
    if (destination == pinsField || destination == pindirsField)
        text += pinRangeHint(run.pio.outBase, run.pio.outCount, run.pasm.noHints);
    return text;
}

// The pieces keep their spaces, so IFFULL and BLOCK stand two spaces apart.
std::string pushPullText(const std::string& bits) {
    const bool pull = bitSet(bits, 7);
    std::string text = pull ? "PULL" : "PUSH";
    if (bitSet(bits, 6)) text += pull ? " IFEMPTY " : " IFFULL ";
    text += bitSet(bits, 5) ? " BLOCK " : " NOBLOCK ";
    return text;
}

// MOV Y, Y is the canonical no-operation word.
std::string movText(const std::string& bits) {
    std::string text = std::string(opcodeNames[5]) + " " + movDestinations[bitField(bits, 7, 5)] +
                       movOperations[bitField(bits, 4, 3)] + movSources[bitField(bits, 2, 0)];
    return text == "MOV Y Y" ? "NOP" : text;
}

std::string irqText(const std::string& bits) {
    const char* mode = bitSet(bits, 6) ? "CLEAR " : bitSet(bits, 5) ? "WAIT " : "NOWAIT ";
    return std::string(opcodeNames[6]) + " " + mode + std::to_string(bitField(bits, 2, 0)) + (bitSet(bits, 4) ? " REL" : "");
}

// SET data to pins shows as many binary digits as there are SET pins.
std::string setText(const Run& run, const std::string& bits) {
    const PioAssembler& assembler = run.pio;
    std::int64_t destination = bitField(bits, 7, 5);
    std::string text = std::string(opcodeNames[7]) + " " + outSetDestinations[destination];
    if (destination != pinsField && destination != pindirsField) return text + " " + std::to_string(bitField(bits, 4, 0));
    return text + " &b" + bits.substr(16 - assembler.setCount) +
           pinRangeHint(assembler.setBase, assembler.setCount, run.pasm.noHints);
}

std::string instructionText(const Run& run, const std::string& bits) {
    switch (bitField(bits, 15, 13)) {
        case 0: return jmpText(run, bits);
        case 1: return waitText(run, bits);
        case 2: return inText(run, bits);
        case 3: return outText(run, bits);
        case 4: return pushPullText(bits);
        case 5: return movText(bits);
        case 6: return irqText(bits);
        default: return setText(run, bits);
    }
}

// JMP PIN names its pin, the JMP_PIN field, after everything else.
std::string jmpPinSuffix(const Run& run, const std::string& bits) {
    if (bitField(bits, 15, 13) != 0 || bitField(bits, 7, 5) != jmpPinCondition) return {};
    return " 'GP" + std::to_string((currentMachine(run.pio).execctrl >> 24) & 0x1F);
}

// The side-set value, shown when the word carries one, and the delay in the bits that
// side-set leaves free.
std::string withSideSetAndDelay(const Run& run, std::string text, const std::string& bits) {
    const PioAssembler& assembler = run.pio;
    const PioMachine& machine = currentMachine(assembler);
    const std::int64_t count = (machine.pinctrl >> 29) % 16;
    const bool opt = ((machine.execctrl >> 30) & 1) != 0;
    if (assembler.sideSetCount > 0 && (!opt || bitSet(bits, 12))) {
        text = paddedTo(text, 23) + " SIDE &b" + bits.substr(opt ? 4 : 3, assembler.sideSetCount) +
               pinRangeHint(assembler.sideSetBase, assembler.sideSetCount, run.pasm.noHints);
    }
    const std::int64_t delayLength = count < 5 ? 5 - count : 0;
    std::int64_t delay = binaryTextValue(std::string_view(bits).substr(count + 3, delayLength));
    if (delay > 0) text += "[" + std::to_string(delay) + "]";
    return text;
}

}  // namespace

std::int64_t sideSetDataBits(const PioMachine& machine) {
    return static_cast<std::int64_t>((machine.pinctrl >> 29) % 16) - ((machine.execctrl >> 30) & 1);
}

std::string decodePioWord(Run& run, std::int64_t word) {
    run.pio.sideSetCount = sideSetDataBits(currentMachine(run.pio));
    const std::string bits = wordBits(word);
    std::string text = withSideSetAndDelay(run, instructionText(run, bits), bits);
    text.erase(text.find_last_not_of(' ') + 1);
    return text + jmpPinSuffix(run, bits);
}

std::string labelForAddress(const Run& run, std::int64_t address) {
    for (const PioLabel& label : currentMachine(run.pio).labels)
        if (label.address == address) return dropLastCharacters(label.name, 1);
    return std::to_string(address);
}

std::string listingText(Run& run, std::int64_t word, const std::string& sourceLine) {
    const std::size_t width = run.pasm.noHints ? 30 : 48;
    std::size_t apostrophe = sourceLine.find('\'');
    std::string comment = apostrophe == std::string::npos ? sourceLine : sourceLine.substr(apostrophe + 1);
    return paddedTo(decodePioWord(run, word), width) + normalizeSpaces(" ;" + comment) + "\r\n";
}

}  // namespace corvane
