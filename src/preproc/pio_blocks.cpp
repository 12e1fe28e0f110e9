#include "preproc/pio_blocks.h"

#include "core/text.h"
#include "pio/commands.h"
#include "pio/decoder.h"
#include "pio/directives.h"
#include "pio/errors.h"
#include "pio/pass1.h"
#include "preproc/conditionals.h"
#include "preproc/run.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

bool reportedInCheckMode(PioLineKind kind) {
    return kind == PioLineKind::Word || kind == PioLineKind::Accepted || kind == PioLineKind::KeepLine;
}

// The result of the second reading: what the dispatcher records for the line.
void recordAssembledLine(Run& run, const PioLineResult& result) {
    PioAssembler& assembler = run.pio;
    if (run.state.pioCheckMode && reportedInCheckMode(result.kind)) writeErrorLine(run.files.errorFile, run.lineText);
    if (result.kind == PioLineKind::Word) {
        std::int64_t address = assembler.nextAddress[assembler.pio] - 1;
        addProgramLine(assembler, result.word, address,
                       listingText(assembler, run.pasm.noHints, result.word, run.lineText));
    } else if (result.kind == PioLineKind::KeepLine) {
        keepDirectiveLine(assembler, run.lineText);
    }
}

}  // namespace

void handlePioBlockLine(Run& run) {
    PioAssembler& assembler = run.pio;
    if (beginsWith(run.lineText, "#PIOSTART")) {
        assembler.inBlock = true;
        run.lineText.clear();
        if (run.reading.inSecondPass) startPioBlock(assembler);
    }
    if (beginsWith(run.lineText, "#PIOEND")) {
        assembler.inBlock = false;
        assembler.decodeHeaderWritten = false;
        run.lineText.clear();
        if (run.reading.inSecondPass) {
            PioContext context = pioContext(run);
            run.lineText = finishPioBlock(context);
        }
    }
}

bool dispatchPioLine(Run& run) {
    if (!run.pio.inBlock) return false;
    if (!isLevelActive(run)) return true;
    PioContext context = pioContext(run);
    if (!run.reading.inSecondPass) {
        run.reading.secondPassPending = true;
        pass1Line(context, run.lineText);
        return true;
    }
    recordAssembledLine(run, assemblePioLine(context, run.lineText));
    run.lineText = "'" + run.lineText + "\r\n";
    flushLineText(run);
    return true;
}

void reportUnclosedPioBlock(Run& run) {
    if (!run.reading.inSecondPass || !run.pio.inBlock) return;
    PioContext context = pioContext(run);
    reportPioError(context, "GEN", "#PIOSTART without #PIOEND", run.pio.pioProgramName, 0);
}

}  // namespace corvane
