#include "driver/reading.h"

#include "core/large_text.h"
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

// Every reading reads the text the first one read, behind its byte-order mark: a source
// changed, renamed or removed meanwhile cannot give the second reading another text.
void readAgainFromTheStart(Run& run) {
    ReadingState& reading = run.reading;
    reading.restartRequested = false;
    reading.sourcePos = reading.sourceText.size() - withoutByteOrderMark(reading.sourceText).size();
    reading.lineNumber = 0;
}

// What the second reading writes of a PIO block line at most, its own text, the words'
// summary and the command with their comments, as a rule: a longer block line only
// makes the output grow once more.
constexpr std::size_t outputRoomPerPioLine = 384;

// The second reading stops at the #ENDCODE that ended the first one, if any.
bool startSecondReadingIfPending(Run& run) {
    ReadingState& reading = run.reading;
    if (!reading.secondPassPending) return false;
    reading.inSecondPass = true;
    reading.secondPassPending = false;
    reading.endCodeSeen = false;
    restartReading(run);
    // The second reading writes the generated code of every PIO block line: room for it
    // at once spares the copies of an output growing to several times its source.
    const auto pioLines = static_cast<std::size_t>(reading.pioLinesFirstReading);
    reserveLargeText(run.state.outputText, 2 * reading.sourceText.size() + pioLines * outputRoomPerPioLine);
    readAgainFromTheStart(run);
    return true;
}

}  // namespace

// The source is read once, and kept as it was read for every reading of the run.
std::optional<std::string> openSource(Run& run) {
    ReadingState& reading = run.reading;
    FileContent content = run.platform.files.readFile(run.state.sourcePath);
    if (!content.read) return content.failure;
    reading.sourceText = std::move(content.bytes);
    readAgainFromTheStart(run);
    // The output of a reading is seldom longer than twice its source: room for that at
    // once spares the copies of a growing text, and pages never written cost no memory.
    reserveLargeText(run.state.outputText, 2 * reading.sourceText.size());
    return std::nullopt;
}

void readSource(Run& run) {
    ReadingState& reading = run.reading;
    for (;;) {
        if (sourceAtEnd(reading) || reading.endCodeSeen) {
            if (startSecondReadingIfPending(run)) continue;
            break;
        }
        const MarkedLine line = markedLineAt(reading.sourceText, reading.sourcePos, directiveMark, targetMark, targetLetter);
        ++reading.lineNumber;
        takeSourceLine(run, line);
        if (reading.restartRequested) readAgainFromTheStart(run);
    }
    closeSource(reading);
}

}  // namespace corvane
