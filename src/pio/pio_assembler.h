// The PIO assembler's state for the whole run: two PIO blocks of four state machines,
// the current block and machine, the pins of the block being assembled and the texts
// generated for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

inline constexpr int pioBlockCount = 2;
inline constexpr int machineCount = 4;

// Results of assembling one line, besides an instruction word (0 or greater).
inline constexpr std::int64_t pioAccepted = -1;    // nothing to emit
inline constexpr std::int64_t pioNothing = -2;     // nothing on the line
inline constexpr std::int64_t pioDone = -3;        // already in the report, or skipped
inline constexpr std::int64_t pioKeepLine = -4;    // .wrap_target, .wrap or a label line

struct PioLabel {
    std::string name;  // lower case, with its trailing ":"
    std::int32_t address = 0;
    bool operator==(const PioLabel&) const = default;
};

struct PioMachine {
    // The RP2040 reset values of the three configuration registers.
    std::uint32_t execctrl = 0x0001F000;
    std::uint32_t pinctrl = 0x14000000;
    std::uint32_t shiftctrl = 0x000C0000;
    std::int64_t origin = 0;
    std::int64_t frequency = 0;
    std::int64_t wrap = 0;
    std::int64_t wrapTarget = 0;
    bool noStart = false;
    std::vector<PioLabel> labels;  // recorded by pass 1, in the order met
};

struct PioDefine {
    std::string name, value;
};

struct PioAssembler {
    bool inBlock = false;
    int pio = 0;  // always 0-1: other values are rejected
    int sm = 0;   // always 0-3
    std::string pioProgramName;
    std::int64_t nextAddress[pioBlockCount] = {0, 0};
    PioMachine machines[pioBlockCount][machineCount];
    std::vector<PioDefine> defines;

    // Pins of the block being assembled, reset at #PIOSTART of the second reading.
    std::int64_t setBase = 0, setCount = 5;
    std::int64_t outBase = 0, outCount = 0;
    std::int64_t sideSetBase = 0, sideSetCount = 0;
    std::int64_t inBase = 0;

    bool decodeMode = false;
    bool decodeHeaderWritten = false;
    std::int64_t decodeAddress = 0;

    std::string summaryText;
    std::string commandsText;
    std::string closingText;
    std::string headerText;
    std::vector<std::string> setpinLines;
};

inline PioMachine& currentMachine(PioAssembler& assembler) { return assembler.machines[assembler.pio][assembler.sm]; }
inline const PioMachine& currentMachine(const PioAssembler& assembler) {
    return assembler.machines[assembler.pio][assembler.sm];
}

}  // namespace corvane
