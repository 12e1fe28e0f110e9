#include "preproc/pio_blocks.h"

#include "core/text.h"
#include "pio/commands.h"
#include "pio/errors.h"
#include "pio/operands.h"
#include "pio/pass1.h"
#include "pio/readings.h"
#include "preproc/conditionals.h"
#include "preproc/run.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

// A block still open where another starts or the source ends.
constexpr const char* unclosedBlock = "#PIOSTART without #PIOEND";

// A #PIOEND with no block open ends nothing and adds nothing: it is an error of the
// second reading, which the first asks for.
void rejectStrayPioEnd(Run& run) {
    if (!run.reading.inSecondPass) {
        run.reading.secondPassPending = true;
    } else {
        PioContext context = pioContext(run);
        rejectPioLine(context, run.lineText, "GEN", "#PIOEND without #PIOSTART",
                      "line " + std::to_string(run.reading.lineNumber));
    }
    run.lineText.clear();
}

}  // namespace

bool takeForeignCodeLine(Run& run) {
    PioAssembler& assembler = run.pio;
    if (!assembler.inBlock) return false;
    if (!assembler.inForeignCode) {
        assembler.inForeignCode = opensForeignCode(run.lineText);
        return assembler.inForeignCode;
    }
    if (beginsWith(run.lineText, "#PIOEND")) {
        // An unclosed block of code ends with the PIO block, so that no line after it is lost.
        if (run.reading.inSecondPass) {
            PioContext context = pioContext(run);
            reportPioError(context, "GEN", "code block without %}", run.pio.pioProgramName, 0);
        }
        assembler.inForeignCode = false;
        return false;
    }
    if (closesForeignCode(run.lineText)) assembler.inForeignCode = false;
    return true;
}

void handlePioBlockLine(Run& run) {
    PioAssembler& assembler = run.pio;
    if (beginsWith(run.lineText, "#PIOSTART")) {
        // The open block's words are thrown away by the new start: an error, not a silent loss.
        if (assembler.inBlock && run.reading.inSecondPass) {
            PioContext context = pioContext(run);
            rejectPioLine(context, run.lineText, "GEN", unclosedBlock, assembler.pioProgramName);
        }
        openPioBlock(assembler, run.reading.inSecondPass, run.reading.lineNumber);
        assembler.errorsAtBlockStart = run.state.pioErrorCount;
        run.lineText.clear();
    }
    if (beginsWith(run.lineText, "#PIOEND") && !assembler.inBlock) rejectStrayPioEnd(run);
    if (beginsWith(run.lineText, "#PIOEND")) {
        // A comment still open ends with the block, so that no line after it is lost.
        if (assembler.inComment && run.reading.inSecondPass) {
            PioContext atComment = onLine(pioContext(run), assembler.commentStartLine);
            reportPioError(atComment, "GEN", "comment /* without */ before #PIOEND", "line " +
                                                                                      std::to_string(assembler.commentStartLine),
                           0);
        }
        closePioBlock(assembler);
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
        ++run.reading.pioLinesFirstReading;
        pass1Line(context, run.lineText);
        return true;
    }
    assembleBlockLine(context, run.lineText);
    run.lineText.insert(0, 1, '\'');  // in place: the line has room for a mark and its line end
    flushLineTextAsLines(run);
    return true;
}

void reportPioReadingEnd(Run& run) {
    if (!run.reading.inSecondPass) return;
    PioContext context = pioContext(run);
    if (run.pio.inBlock) {
        PioContext atStart = onLine(context, run.pio.blockStartLine);
        reportPioError(atStart, "GEN", unclosedBlock, run.pio.pioProgramName, 0);
    }
    reportFirstReadingOnly(context);
}

}  // namespace corvane
