// The PIO assembler's state for the whole run: two PIO blocks of four state machines,
// the current block and machine, the pins of the block being assembled and the texts
// generated for it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pio/operands.h"
#include "pio/registers.h"

namespace corvane {

// The RP2350 has three PIO blocks, the RP2040 the first two of them.
inline constexpr int pioBlockCount = 3;
inline constexpr int rp2040PioBlockCount = 2;
inline constexpr int machineCount = 4;
// Each PIO block holds 32 instructions, at addresses 0 to 31.
inline constexpr std::int64_t lastInstructionAddress = 31;

struct PioLabel {
    std::string name;  // lower case, with its trailing ":"
    std::int32_t address = 0;
    std::int64_t line = 0;  // of the source, where the first reading met it
    int program = 0;        // the block's nth .program it stands in, 0 before the first
    bool operator==(const PioLabel&) const = default;
};

// The labels pass 1 recorded on one machine, in the order met, and the first of them of
// each name and at each address, which jumps and the listing look up. A machine's labels
// are its own in this dialect; with pioasm's rule they are their program's.
struct PioLabels {
    std::vector<PioLabel> inOrder;
    std::unordered_map<std::string, std::int32_t> firstAddressOf;           // by name
    std::unordered_map<std::string, std::int32_t> firstAddressInProgram;    // by programLabelKey
    std::unordered_map<std::int64_t, std::string> firstNameAt;              // by address
};

// A label's name as its program owns it.
inline std::string programLabelKey(int program, const std::string& name) {
    return std::to_string(program) + " " + name;
}

// Where the second reading met a label first.
struct PioLabelReached {
    std::int32_t address = 0;
    int program = 0;
};

// A machine's PIO INIT MACHINE command as its last block gave it, which the simulation
// starts the machine from.
struct PioLoadedProgram {
    std::uint32_t execctrl = 0, pinctrl = 0, shiftctrl = 0;
    std::int64_t origin = 0, frequency = 0;
    bool withErrors = false;  // its block had errors: its words were not loaded
    int block = -1;           // the PIO block of the source that loaded it (blockSerial)
};

// A PIO PROGRAM LINE command of the block being assembled.
struct PioBlockWord {
    int pio = 0;
    int address = 0;
    std::uint16_t word = 0;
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
    bool fifoGiven = false;  // a .fifo line set the FIFO joins, which push and pull must then fit
    PioLabels labels;  // recorded by pass 1
    std::unordered_map<std::string, PioLabelReached> labelsReached;  // by name, or programLabelKey with pioasm's rule
    std::optional<PioLoadedProgram> loaded;
    std::vector<std::uint32_t> simTxWords;  // by .sim_tx lines, in order
    std::array<std::uint32_t, 4> simRxEntries{};  // by .sim_rxfifo lines
};

// Where a define was last read and what it gave: a define is read where it is used, so
// its value may differ from one place to another, but within one place it is read once,
// however often a chain of defines names it.
struct PioDefineValue {
    std::uint64_t epoch = 0;  // the assembler's defineEpoch at the time
    int program = 0;
    bool namesLabel = false;  // a label went into it: the value is that of machine (pio, sm)
    int pio = 0, sm = 0;
    bool ok = false;
    std::int64_t value = 0;
    std::string fault, detail;
};

// A .define: its name and expression in lower case, read where the name is used. A
// define before the first .program of a PIO block of the source belongs to the whole
// block, any other to its program.
struct PioDefine {
    std::string name;
    std::string expression;
    int program = 0;       // 0 for the whole block, else the block's nth .program
    bool reached = false;  // its line has been read in this reading
    std::int64_t line = 0;  // of the source, where it was recorded
    // Where it was last read with all defines in view, and with only those above (the
    // layout directives' view).
    mutable std::optional<PioDefineValue> lastValue[2];
};

// The defines of one PIO block of the source, by the block's place in the source and name.
using PioDefineKey = std::pair<int, std::string>;

// A program by the place of its PIO block in the source and its place in the block.
using PioProgramKey = std::pair<int, int>;

// Where pass 1 placed a program's words: its first address and the one after its last.
struct PioProgramExtent {
    std::int64_t first = 0;
    std::int64_t end = 0;
};

struct PioAssembler {
    bool inBlock = false;
    std::int64_t blockStartLine = 0;  // the source line of the open block's #PIOSTART
    bool inForeignCode = false;  // inside a "% lang {" ... "%}" block of code for another language
    bool inComment = false;      // inside a "/* ... */" comment that an earlier line opened
    std::int64_t commentStartLine = 0;  // the source line that opened it
    // The text and the words of the PIO line in hand, in room kept from line to line.
    std::string lineText;
    WordCursor lineWords;
    int pio = 0;  // always 0-1: other values are rejected
    int sm = 0;   // always 0-3
    std::string pioProgramName;
    std::int64_t nextAddress[pioBlockCount] = {};
    PioMachine machines[pioBlockCount][machineCount];

    // Pins of the block being assembled, reset at #PIOSTART of the second reading.
    std::int64_t setBase = 0, setCount = 5;
    std::int64_t outBase = 0, outCount = 0;
    std::int64_t sideSetBase = 0;
    std::int64_t inBase = 0;

    // Where the reading stands, counted alike in both readings: the PIO block of the
    // source (from 0) and its program (0 before the first .program).
    int blockSerial = -1;
    int programSerial = 0;
    std::map<PioDefineKey, std::vector<PioDefine>> defines;
    // Moves on whenever a name that a define's value looked for and did not find comes
    // to be (a define recorded or reached, a label), and at a new reading: every kept
    // define value is then stale. Other new defines change no kept value.
    std::uint64_t defineEpoch = 0;
    mutable std::unordered_set<std::string> namesMissed;  // since defineEpoch last moved

    std::map<PioProgramKey, PioProgramExtent> programExtents;  // recorded by pass 1
    bool versionOneSeen = false;  // pass 1 met a .pio_version 1 or rp2350: the source targets the RP2350
    // The chip of the source as the second reading knows it (targetsRp2350), which the
    // decoder and the generated text read.
    bool rp2350 = false;
    // .pio_version of the block, before its first .program, and of the program.
    std::optional<int> blockVersion, programVersion;
    std::set<std::string> programNames;  // of the PIO block of the source being read

    // The program being assembled: whether it gave .wrap and .wrap_target, and the
    // addresses of its first and last words.
    bool wrapGiven = false;
    bool wrapTargetGiven = false;
    std::optional<std::int64_t> firstWordAddress;
    std::int64_t lastWordAddress = 0;

    bool decodeMode = false;
    bool decodeHeaderWritten = false;
    std::int64_t decodeAddress = 0;

    // What the simulation runs: the words the blocks without errors loaded, per PIO block
    // and address; the words of the block being assembled, loaded at its end; and the
    // levels that .sim_in lines hold the GPIOs at.
    std::array<std::array<std::uint16_t, instructionMemorySize>, pioBlockCount> loadedWords{};
    std::vector<PioBlockWord> blockWords;
    std::int64_t errorsAtBlockStart = 0;  // the PIO errors reported before the block
    std::array<std::uint8_t, gpioCount> simInputLevels{};

    // The generated text of the block being assembled.
    std::string summaryText;
    std::string commandsText;
    std::string closingText;
};

inline PioMachine& currentMachine(PioAssembler& assembler) { return assembler.machines[assembler.pio][assembler.sm]; }
inline const PioMachine& currentMachine(const PioAssembler& assembler) {
    return assembler.machines[assembler.pio][assembler.sm];
}

// The source targets the RP2350: a #PASMCFG rp2350 line or a .pio_version 1 program in
// it, which the first reading has seen by the time the second reads a line.
inline bool targetsRp2350(bool rp2350Option, const PioAssembler& assembler) {
    return rp2350Option || assembler.versionOneSeen;
}

// The PIO version of the program being assembled: as .pio_version gives it, else the
// chip's (1 on the RP2350), as the SDK builds for each chip.
inline int programPioVersion(const PioAssembler& assembler) {
    return assembler.programVersion.value_or(assembler.blockVersion.value_or(assembler.rp2350 ? 1 : 0));
}

// Pass 1 places a word of the current program at the current block's next address.
void notePass1Word(PioAssembler& assembler);
// The current program's extent as pass 1 recorded it; a program without words has none.
std::optional<PioProgramExtent> programExtent(const PioAssembler& assembler);

// A name has come to be: the define values that looked for it in vain are stale.
void nameCameToBe(PioAssembler& assembler, const std::string& name);
// Every kept define value is stale.
void forgetDefineValues(PioAssembler& assembler);

// Every reading starts on PIO block 0, machine 0, at address 0, outside a block, so that
// both readings give every line the same address.
void startPioReading(PioAssembler& assembler);
// #PIOSTART in either reading: inside a new block of the source, and in the second
// reading the fields that every block starts from; `line` is the #PIOSTART's.
void openPioBlock(PioAssembler& assembler, bool secondReading, std::int64_t line);
// #PIOEND in either reading.
void closePioBlock(PioAssembler& assembler);
// The text of a PIO line of source line `line`, without its comments, following a
// "/* ... */" comment over lines; both readings read every line through it. It is the
// assembler's lineText, good until the line is done.
const std::string& pioLineText(PioAssembler& assembler, std::string_view line, std::int64_t lineNumber);
// The line is done: the room of a long line's text and words is let go, so that it
// stays no longer than the line.
void finishPioLineText(PioAssembler& assembler);
// The current machine's register images at their reset values, its FIFO joins not given
// by .fifo, and the block's pins as a block starts with them.
void startWithResetRegisters(PioAssembler& assembler);
// A .program line: the name, the defines and the wrap of a new program.
void startPioProgram(PioAssembler& assembler, std::string_view line);

}  // namespace corvane
