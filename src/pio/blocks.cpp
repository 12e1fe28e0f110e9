/*
 * Routes each source line of a PIO block through the two readings. The handler for #PIOSTART and
 * #PIOEND switches inBlock on and off, and the dispatcher acts only while that flag is set. The
 * first reading hands lines to pass 1 and asks for a second, which assembles them, records words
 * or kept lines, and generates the block's text at #PIOEND. resetPioReading must come before each
 * reading so that addresses agree.
 */
#include "pio/blocks.h"

#include "driver/run.h"
#include "driver/working_files.h"
#include "pio/commands.h"
#include "pio/decoder.h"
#include "pio/directives.h"
#include "pio/errors.h"
#include "pio/pass1.h"
#include "preproc/conditionals.h"
#include "preproc/text.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

// The fields that every block of the second reading starts from.
void startBlock(PioAssembler& assembler) {
    assembler.commandsText.clear();
    assembler.summaryText.clear();
    assembler.closingText.clear();
    assembler.sideSetCount = 0;
    assembler.sideSetBase = 0;
    assembler.setBase = 0;
    assembler.outCount = 0;
    assembler.outBase = 0;
    assembler.setCount = 5;
    assembler.decodeMode = false;
}

// The result of the second reading: what the dispatcher records for the line.
void recordAssembledLine(Run& run, std::int64_t result) {
    if (run.state.pioCheckMode && (result >= pioAccepted || result == pioKeepLine)) writeErrorLine(run, run.lineText);
    if (result >= 0) {
        // The counter already stands past the word just assembled, so a counter of 5 means the
        // word sits at address 4.
        std::int64_t address = run.pio.nextAddress[run.pio.pio] - 1;
        addProgramLine(run, result, address, listingText(run, result, run.lineText));
    } else if (result == pioKeepLine) {
        keepDirectiveLine(run, run.lineText);
    }
}

}  // namespace

void handlePioBlockLine(Run& run) {
    PioAssembler& assembler = run.pio;
    if (beginsWith(run.lineText, "#PIOSTART")) {
        assembler.inBlock = true;
        run.lineText.clear();
        if (run.state.inSecondPass) startBlock(assembler);
    }
    if (beginsWith(run.lineText, "#PIOEND")) {
        assembler.inBlock = false;
        assembler.decodeHeaderWritten = false;
        run.lineText.clear();
        if (run.state.inSecondPass) finishPioBlock(run);
    }
}

bool dispatchPioLine(Run& run) {
    if (!run.pio.inBlock) return false;
    // A line in an inactive conditional branch is still claimed with true, but takes no address in
    // either reading.
    if (!isLevelActive(run)) return true;
    if (!run.state.inSecondPass) {
        run.state.secondPassPending = true;
        pass1Line(run, run.lineText);
        return true;
    }
    recordAssembledLine(run, assemblePioLine(run, run.lineText));
    // Assembly has to come first, because from here on the line's text is only a quoted comment.
    run.lineText = "'" + run.lineText + "\r\n";
    flushLineText(run);
    return true;
}

// Both readings must give every line the same address, so each starts from the same
// block, machine, origins and address counts.
void resetPioReading(Run& run) {
    PioAssembler& assembler = run.pio;
    assembler.inBlock = false;
    assembler.pio = 0;
    assembler.sm = 0;
    for (auto& block : assembler.machines)
        for (PioMachine& machine : block) machine.origin = 0;
    for (std::int64_t& address : assembler.nextAddress) address = 0;
}

void reportUnclosedPioBlock(Run& run) {
    // Testing for the second reading keeps the first from reporting the same open block.
    if (run.state.inSecondPass && run.pio.inBlock)
        reportPioError(run, "GEN", "#PIOSTART without #PIOEND", run.pio.pioProgramName, 0);
}

}  // namespace corvane
