#include "driver/source.h"

#include "driver/run.h"
#include "preproc/text.h"

namespace corvane {

// The text of the reading before goes first, and the new one is kept as it was read,
// the reading starting behind a byte-order mark: no copy of the source is ever made.
bool openSource(Run& run) {
    closeSource(run);
    std::optional<std::string> text = run.platform.files.readFile(run.state.sourcePath);
    if (!text) return false;
    run.sourceText = std::move(*text);
    run.sourcePos = run.sourceText.size() - withoutByteOrderMark(run.sourceText).size();
    // The output of a reading is seldom longer than twice its source: room for that at
    // once spares the copies of a growing text, and pages never written cost no memory.
    run.state.outputText.reserve(2 * run.sourceText.size());
    return true;
}

// A swap, not an assignment: moving an empty string in keeps the old memory.
void closeSource(Run& run) {
    std::string().swap(run.sourceText);
    run.sourcePos = 0;
}

bool sourceAtEnd(const Run& run) { return run.sourcePos >= run.sourceText.size(); }

bool readSourceLine(Run& run) { return nextLine(run.sourceText, run.sourcePos, run.lineText); }

}  // namespace corvane
