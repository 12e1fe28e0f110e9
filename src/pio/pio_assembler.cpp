/*
 * Moves the assembler's state along as the source is read twice: startPioReading rewinds it,
 * openPioBlock and startPioProgram step the two serials, and closePioBlock leaves the block. The
 * pair of serials is the key under which the first reading stores a program's extent and
 * programExtent finds it again, so both readings must make these calls in the same order. Within a
 * block, a line's text is fetched with pioLineText and given up with finishPioLineText before the
 * next one.
 */
#include "pio/pio_assembler.h"

#include "pio/operands.h"

namespace corvane {

// Has to run before the caller advances nextAddress, since it records the address about to be
// taken. Words at 4, 5 and 6 give first 4 and end 7.
void notePass1Word(PioAssembler& assembler) {
    const std::int64_t address = assembler.nextAddress[assembler.pio];
    auto [extent, first] = assembler.programExtents.try_emplace({assembler.blockSerial, assembler.programSerial},
                                                                 PioProgramExtent{address, address + 1});
    // `first` is false when the program already had an entry; try_emplace then left it alone, and
    // only its end moves.
    if (!first) extent->second.end = address + 1;
}

std::optional<PioProgramExtent> programExtent(const PioAssembler& assembler) {
    const auto extent = assembler.programExtents.find({assembler.blockSerial, assembler.programSerial});
    if (extent == assembler.programExtents.end()) return std::nullopt;
    return extent->second;
}

void nameCameToBe(PioAssembler& assembler, const std::string& name) {
    // A name that no lookup missed leaves the epoch as it is, so the kept values stay usable.
    if (assembler.namesMissed.contains(name)) forgetDefineValues(assembler);
}

void forgetDefineValues(PioAssembler& assembler) {
    // Moving the epoch outdates every kept value at once, without a walk over the defines.
    ++assembler.defineEpoch;
    assembler.namesMissed.clear();
}

void startPioReading(PioAssembler& assembler) {
    assembler.inBlock = false;
    assembler.pio = 0;
    assembler.sm = 0;
    for (auto& block : assembler.machines)
        for (PioMachine& machine : block) machine.origin = 0;
    for (std::int64_t& address : assembler.nextAddress) address = 0;
    assembler.inForeignCode = false;
    assembler.inComment = false;
    assembler.decodeMode = false;
    // openPioBlock increments before use, so the first block gets serial 0.
    assembler.blockSerial = -1;
    // The defines themselves stay from one reading to the next; only their reached marks are
    // cleared.
    for (auto& [key, rows] : assembler.defines)
        for (PioDefine& define : rows) define.reached = false;
    forgetDefineValues(assembler);
}

namespace {

void startBlockPins(PioAssembler& assembler) {
    assembler.sideSetBase = 0;
    assembler.setBase = 0;
    assembler.outCount = 0;
    assembler.outBase = 0;
    assembler.setCount = 5;
}

void startPioBlock(PioAssembler& assembler) {
    assembler.commandsText.clear();
    assembler.summaryText.clear();
    assembler.closingText.clear();
    startBlockPins(assembler);
    assembler.blockWords.clear();
}

void startProgramWrap(PioAssembler& assembler) {
    assembler.wrapGiven = false;
    assembler.wrapTargetGiven = false;
    assembler.firstWordAddress.reset();
}

}  // namespace

void openPioBlock(PioAssembler& assembler, bool secondReading, std::int64_t line) {
    assembler.inBlock = true;
    assembler.blockStartLine = line;
    assembler.inForeignCode = false;
    assembler.inComment = false;
    assembler.decodeMode = false;  // in both readings, which count the same lines after .decode
    ++assembler.blockSerial;
    assembler.programSerial = 0;
    assembler.programNames.clear();
    assembler.blockVersion.reset();
    assembler.programVersion.reset();
    startProgramWrap(assembler);
    // The first reading generates no text and loads no words, so it skips these fields.
    if (secondReading) startPioBlock(assembler);
}

void closePioBlock(PioAssembler& assembler) {
    assembler.inBlock = false;
    assembler.inForeignCode = false;
    assembler.inComment = false;
    assembler.decodeHeaderWritten = false;
}

// The most room the line's text keeps for the next line.
constexpr std::size_t keptLineTextRoom = 4096;

void finishPioLineText(PioAssembler& assembler) {
    // Swapping with an empty string releases the memory, which clear() need not do. A reference
    // from pioLineText must not be used after this.
    if (assembler.lineText.capacity() > keptLineTextRoom) std::string().swap(assembler.lineText);
    letGoOfLongRoom(assembler.lineWords);
}

const std::string& pioLineText(PioAssembler& assembler, std::string_view line, std::int64_t lineNumber) {
    // Sampled before pioTextInto overwrites the flag, so lines that merely continue a comment keep
    // the line number of its opening.
    const bool open = assembler.inComment;
    pioTextInto(assembler.lineText, line, assembler.inComment);
    if (!open && assembler.inComment) assembler.commentStartLine = lineNumber;
    return assembler.lineText;
}

void startWithResetRegisters(PioAssembler& assembler) {
    PioMachine& machine = currentMachine(assembler);
    const PioMachine reset;
    machine.execctrl = reset.execctrl;
    machine.pinctrl = reset.pinctrl;
    machine.shiftctrl = reset.shiftctrl;
    machine.fifoGiven = false;
    startBlockPins(assembler);
    assembler.inBase = 0;
}

// The old name is let go before the new one is read: a name may be as long as its line.
void startPioProgram(PioAssembler& assembler, std::string_view line) {
    std::string().swap(assembler.pioProgramName);
    assembler.pioProgramName = pioProgramNameOf(line);
    // The first program of a block becomes 1, which keeps 0 for what stands before it.
    ++assembler.programSerial;
    assembler.programVersion.reset();
    startProgramWrap(assembler);
}

}  // namespace corvane
