#include "preproc/pio_blocks.h"

#include "core/text.h"
#include "pio/commands.h"
#include "pio/errors.h"
#include "pio/pass1.h"
#include "preproc/conditionals.h"
#include "preproc/run.h"
#include "preproc/writer.h"

namespace corvane {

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
    assembleBlockLine(context, run.lineText);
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
