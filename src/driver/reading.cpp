#include "driver/reading.h"

#include "core/text.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// A swap, not an assignment: moving an empty string in keeps the old memory.
void closeSource(ReadingState& reading) {
    std::string().swap(reading.sourceText);
    reading.sourcePos = 0;
}

bool sourceAtEnd(const ReadingState& reading) { return reading.sourcePos >= reading.sourceText.size(); }

// The next reading starts at line 1; an unreadable source makes it empty.
void readAgainFromTheStart(Run& run) {
    run.reading.restartRequested = false;
    openSource(run);
    run.reading.lineNumber = 0;
}

// The second reading stops at the #ENDCODE that ended the first one, if any.
bool startSecondReadingIfPending(Run& run) {
    ReadingState& reading = run.reading;
    if (!reading.secondPassPending) return false;
    reading.inSecondPass = true;
    reading.secondPassPending = false;
    reading.endCodeSeen = false;
    restartReading(run);
    readAgainFromTheStart(run);
    return true;
}

}  // namespace

// The text of the reading before goes first, and the new one is kept as it was read,
// the reading starting behind a byte-order mark: no copy of the source is ever made.
bool openSource(Run& run) {
    ReadingState& reading = run.reading;
    closeSource(reading);
    std::optional<std::string> text = run.platform.files.readFile(run.state.sourcePath);
    if (!text) return false;
    reading.sourceText = std::move(*text);
    reading.sourcePos = reading.sourceText.size() - withoutByteOrderMark(reading.sourceText).size();
    // The output of a reading is seldom longer than twice its source: room for that at
    // once spares the copies of a growing text, and pages never written cost no memory.
    run.state.outputText.reserve(2 * reading.sourceText.size());
    return true;
}

void readSource(Run& run) {
    ReadingState& reading = run.reading;
    for (;;) {
        if (sourceAtEnd(reading) || reading.endCodeSeen) {
            if (startSecondReadingIfPending(run)) continue;
            break;
        }
        nextLine(reading.sourceText, reading.sourcePos, run.lineText);
        ++reading.lineNumber;
        processSourceLine(run);
        if (reading.restartRequested) readAgainFromTheStart(run);
    }
    closeSource(reading);
}

}  // namespace corvane
