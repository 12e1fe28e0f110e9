#include "preproc/writer.h"

#include <string_view>

#include "core/text.h"
#include "preproc/conditionals.h"
#include "preproc/run.h"

namespace corvane {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// The line (a prefix and its text, without the line end), its line end and its entries
// in the line map, each with the current line number. The line is never copied first: a
// long line costs its length once, in the output.
void appendLine(Run& run, std::string_view prefix, std::string_view text, int entries) {
    std::string& output = run.state.outputText;
    output.append(prefix).append(text).append(lineEnd);
    for (int i = 0; i < entries; ++i) addLineMapEntry(run.files.lineMap, run.reading.lineNumber);
}

// The ";" rule: the line from its second character on, behind an apostrophe.
void appendSemicolonLine(Run& run, std::string_view line, int entries) { appendLine(run, "'", line.substr(1), entries); }

// Whether a line may hold ''target, which only a search can tell.
enum class TargetMention { Possible, None };

bool isDirectiveCommentOrHiddenTarget(std::string_view trimmed, TargetMention mention) {
    return trimmed.substr(0, 2) == "'#" ||
           (mention == TargetMention::Possible && containsIgnoringCase(trimmed, "''target "));
}

void writeHalyardLine(Run& run, std::string_view line, std::string_view trimmed, TargetMention mention) {
    if (trimmed.substr(0, 1) == ";") appendSemicolonLine(run, line, 0);
    else if (!isDirectiveCommentOrHiddenTarget(trimmed, mention)) appendLine(run, "", line, 0);
}

void writeTillerLineKeepingComments(Run& run, std::string_view line, std::string_view trimmed,
                                    TargetMention mention) {
    DirectiveOptions& options = run.directives;
    if (trimmed.substr(0, 1) == ";") appendSemicolonLine(run, line, 1);
    else if (!isDirectiveCommentOrHiddenTarget(trimmed, mention) && !trimmed.empty())
        appendLine(run, "", line, options.targetLinePending ? 2 : 1);
    options.targetLinePending = false;
}

std::size_t positionOf(std::string_view text, char c) {
    std::size_t at = text.find(c);
    return at == std::string_view::npos ? 0 : at + 1;
}

// The line up to its first apostrophe, without the spaces before it.
std::string_view beforeComment(std::string_view line) {
    std::string_view code = line.substr(0, line.find('\''));
    std::size_t last = code.find_last_not_of(' ');
    return code.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

void writeTillerLine(Run& run, std::string_view line, std::string_view trimmed) {
    DirectiveOptions& options = run.directives;
    std::size_t a = positionOf(trimmed, '\'');
    std::size_t q = positionOf(trimmed, '"');
    std::size_t s = positionOf(trimmed, ';');
    if (s == 1) {
        appendSemicolonLine(run, line, 1);
        return;
    }
    if (s >= 2 && a != 1 && trimmed.substr(0, 4) == "PIO ") {
        appendLine(run, "", line.substr(0, line.find(';')), 1);
        return;
    }
    if (a == 1 && !options.targetLinePending) return;

    std::string_view written = a > 1 && (q == 0 || a < q) ? beforeComment(line) : line;
    std::string_view writtenTrimmed = withoutLeadingSpaces(written);
    if (!writtenTrimmed.empty())
        appendLine(run, writtenTrimmed.substr(0, 1) == "#" ? "'" : "", written, options.targetLinePending ? 2 : 1);
    options.targetLinePending = false;
}

// Once the first reading has met a PIO line, the second one writes the output afresh and
// what the first would still write is thrown away unread. Only a line map's entries, which
// a stop keeps, are still made.
bool isWrittenForNothing(const Run& run) {
    return run.reading.secondPassPending && !run.reading.inSecondPass && !run.files.lineMap.file;
}

void writeLine(Run& run, std::string_view line, TargetMention mention) {
    if (!isLevelActive(run) || isWrittenForNothing(run)) return;
    std::string_view trimmed = withoutLeadingSpaces(line);
    if (!run.state.tillerMode) writeHalyardLine(run, line, trimmed, mention);
    else if (run.directives.keepComments) writeTillerLineKeepingComments(run, line, trimmed, mention);
    else writeTillerLine(run, line, trimmed);
}

}  // namespace

void writeOutputLine(Run& run, std::string_view line) { writeLine(run, line, TargetMention::Possible); }

void writeLineWithoutTarget(Run& run, std::string_view line) { writeLine(run, line, TargetMention::None); }

namespace {

// A text longer than the output's room (a PIO block's generated commands) makes the room
// for all of it at once: growing by doubling while it is written could leave the output
// twice as large as it needs, copied once more, at the peak of the run. The room holds a
// line end for the text after the last CR LF too. Returns where that text begins.
std::size_t writeCrLfPieces(Run& run) {
    const std::string& text = run.lineText;
    std::string& output = run.state.outputText;
    const std::size_t needed = text.size() + lineEnd.size();
    if (needed > output.capacity() - output.size()) output.reserve(output.size() + needed);
    return forEachCrLfPiece(text, [&](std::string_view piece) {
        writeOutputLine(run, piece.substr(0, piece.size() - lineEnd.size()));
    });
}

}  // namespace

void flushLineText(Run& run) { run.lineText.erase(0, writeCrLfPieces(run)); }

// The text after the last CR LF is written as one more line: a long text is not copied
// to give it its line end first.
void flushLineTextAsLines(Run& run) {
    const std::size_t rest = writeCrLfPieces(run);
    writeOutputLine(run, std::string_view(run.lineText).substr(rest));
    run.lineText.clear();
}

}  // namespace corvane
