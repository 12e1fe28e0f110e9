#include "preproc/line_loop.h"

#include "core/text.h"
#include "pio/readings.h"
#include "preproc/arrays.h"
#include "preproc/conditionals.h"
#include "preproc/include.h"
#include "preproc/library.h"
#include "preproc/misspelt.h"
#include "preproc/option_directives.h"
#include "preproc/pio_blocks.h"
#include "preproc/replace.h"
#include "preproc/run.h"
#include "preproc/target.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

// What is left of the line after every directive test: the first case that applies.
void finishLine(Run& run) {
    if (writeBlockCommentLine(run)) return;
    if (takeLibraryLine(run)) return;
    if (dropLibrarySectionLine(run)) return;
    if (dispatchPioLine(run)) return;
    flushLineTextAsLines(run);
}

bool beginsWithDirectiveMark(std::string_view line) { return withoutLeadingSpaces(line).starts_with(directiveMark); }

// The sequence without the tests whose keys begin with '#', in the same order: no line
// that begins otherwise can meet them, and none of the tests left makes it begin so.
void processPlainLine(Run& run) {
    if (takeReplaceDirective(run)) return;
    startBlockComment(run);
    collectArrayBlockLine(run);
    if (isLevelActive(run)) handleTargetLine(run);
    finishLine(run);
}

// Outside every block and section, a line that begins with no directive mark or block
// comment mark and holds no #REPLACE directive and no 'target meets no test that changes
// it or the run's state: the sequence would only hand it to the writer as it stands.
// Both directives found inside a line begin with a mark: #REPLACE with '#', 'target with
// an apostrophe and a t, so a line that holds neither is looked at no further.
bool isUntouchedLine(const Run& run, const MarkedLine& marked) {
    if (run.pio.inBlock || run.directives.espMode || run.replace.inBlockComment || run.arrays.inArrayBlock ||
        run.library.libraryLoad != 0 || run.library.librarySection != 0)
        return false;
    const std::string_view line = marked.text;
    const std::string_view text = withoutLeadingSpaces(line);
    if (text.starts_with(directiveMark) || text.starts_with("/*")) return false;
    return (!marked.hasMark || !isReplaceDirective(line)) &&
           (!marked.hasPair || !containsIgnoringCase(line, "'target "));
}

}  // namespace

void takeSourceLine(Run& run, const MarkedLine& line) {
    if (isUntouchedLine(run, line)) {
        run.directives.targetLinePending = false;
        run.lineText.clear();
        writeLineWithoutTarget(run, line.text);
        return;
    }
    assignLine(run.lineText, line.text);
    processSourceLine(run);
}

void processSourceLine(Run& run) {
    run.directives.targetLinePending = false;  // it belongs to the 'target line alone
    if (takeForeignCodeLine(run)) return;
    if (run.directives.espMode) run.lineText = std::string(withoutLeadingSpaces(run.lineText));
    if (!beginsWithDirectiveMark(run.lineText)) {
        processPlainLine(run);
        return;
    }
    noteMisspeltDirective(run);
    if (takeEndCode(run)) return;
    applyOptionDirectives(run);
    handlePioBlockLine(run);
    if (takeReplaceDirective(run)) return;
    startBlockComment(run);
    expandIncludeDirective(run);
    applyArrayDirectives(run);
    if (isLevelActive(run)) handleTargetLine(run);
    applyConditionalDirectives(run);
    applyPlatformDirectives(run);
    if (takeLibraryDirective(run)) return;
    finishLine(run);
}

// A new reading begins as the first one began: at conditional level 0, outside any block
// comment, library section, array block or PIO block. What the readings learn (defined
// names, options, labels) stays.
void restartReading(Run& run) {
    run.state.outputText.clear();  // its memory stays for the new reading, which writes as much
    clearLineMap(run.files.lineMap);
    forgetReplaceRules(run);
    if (!run.reading.inSecondPass) forgetPass1Layout(run.pio);  // the first reading starts over
    startPioReading(run.pio);
    startConditionalReading(run);
    run.replace.inBlockComment = false;
    run.library = LibraryState{};
    startArrayReading(run);
    run.reading.restartRequested = true;
}

}  // namespace corvane
