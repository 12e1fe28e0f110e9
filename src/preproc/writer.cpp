#include "preproc/writer.h"

#include <string_view>

#include "core/text.h"
#include "preproc/conditionals.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// The line and its entries in the line map, each with the current line number.
void appendLine(Run& run, std::string_view line, int entries) {
    run.state.outputText.append(line);
    for (int i = 0; i < entries; ++i) addLineMapEntry(run.files.lineMap, run.reading.lineNumber);
}

// The ";" rule: the line from its second character on, behind an apostrophe.
std::string semicolonLine(std::string_view line) { return "'" + std::string(line.substr(1)); }

bool isDirectiveCommentOrHiddenTarget(std::string_view trimmed) {
    return trimmed.substr(0, 2) == "'#" || containsIgnoringCase(trimmed, "''target ");
}

void writeHalyardLine(Run& run, std::string_view line, std::string_view trimmed) {
    if (trimmed.substr(0, 1) == ";") appendLine(run, semicolonLine(line), 0);
    else if (!isDirectiveCommentOrHiddenTarget(trimmed)) appendLine(run, line, 0);
}

void writeTillerLineKeepingComments(Run& run, std::string_view line, std::string_view trimmed) {
    DirectiveOptions& options = run.directives;
    if (trimmed.substr(0, 1) == ";") appendLine(run, semicolonLine(line), 1);
    else if (!isDirectiveCommentOrHiddenTarget(trimmed) && trimmed != "\r\n")
        appendLine(run, line, options.targetLinePending ? 2 : 1);
    options.targetLinePending = false;
}

std::size_t positionOf(std::string_view text, char c) {
    std::size_t at = text.find(c);
    return at == std::string_view::npos ? 0 : at + 1;
}

void writeTillerLine(Run& run, std::string_view line, std::string_view trimmed) {
    DirectiveOptions& options = run.directives;
    std::size_t a = positionOf(trimmed, '\'');
    std::size_t q = positionOf(trimmed, '"');
    std::size_t s = positionOf(trimmed, ';');
    if (s == 1) {
        appendLine(run, semicolonLine(line), 1);
        return;
    }
    if (s >= 2 && a != 1 && trimmed.substr(0, 4) == "PIO ") {
        appendLine(run, std::string(line.substr(0, line.find(';'))) + "\r\n", 1);
        return;
    }
    if (a == 1 && !options.targetLinePending) return;

    std::string written(line);
    if (a > 1 && (q == 0 || a < q)) {
        written.erase(written.find('\''));
        written.erase(written.find_last_not_of(' ') + 1);
        written += "\r\n";
    }
    std::string_view writtenTrimmed = withoutLeadingSpaces(written);
    bool empty = writtenTrimmed == "\r\n";
    if (writtenTrimmed.substr(0, 1) == "#") written.insert(0, "'");
    if (!empty) appendLine(run, written, options.targetLinePending ? 2 : 1);
    options.targetLinePending = false;
}

}  // namespace

void writeOutputLine(Run& run, std::string_view line) {
    if (!isLevelActive(run)) return;
    std::string_view trimmed = withoutLeadingSpaces(line);
    if (!run.state.tillerMode) writeHalyardLine(run, line, trimmed);
    else if (run.directives.keepComments) writeTillerLineKeepingComments(run, line, trimmed);
    else writeTillerLine(run, line, trimmed);
}

void flushLineText(Run& run) {
    std::string& text = run.lineText;
    text.erase(0, forEachCrLfPiece(text, [&](std::string_view piece) { writeOutputLine(run, piece); }));
}

}  // namespace corvane
