#include "preproc/include.h"

#include <optional>

#include "core/fatal.h"
#include "preproc/run.h"
#include "core/text.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

// Inside a library section an include counts only when that section is the one being
// loaded, or when library sections are kept as ordinary text.
bool includeCountsHere(const Run& run) {
    const LibraryState& library = run.library;
    return library.librarySection == 0 || run.directives.noLibrary || library.librarySection == library.libraryLoad;
}

void passIncludeOn(Run& run) {
    run.lineText += "\r\n";
    flushLineText(run);
    run.lineText.clear();
}

void writeIncludeMarker(Run& run, const std::string& name) {
    run.lineText = "'-------------*** Included " + name + " ***-----------\r\n\r\n";
    flushLineText(run);
}

// The file lies at the source folder + the name without its quotes, taken from the
// folder the run started in: the current folder is never changed.
std::string includePathOf(const Run& run, std::string_view line) {
    std::string name = wordOf(normalizeSpaces(line), 2);
    std::erase(name, '"');
    return run.state.sourceFolder + name;
}

std::string readIncludeFile(Run& run, const std::string& path) {
    std::optional<std::string> text = run.platform.files.readFile(path);
    if (!text)
        reportFatal("A file referenced by an  #INCLUDE directive cannot be found\r\nFile Not FOUND :" + path +
                             "\r\n");
    return std::string(withoutByteOrderMark(*text));
}

// The included lines go straight to the writer: they take no directive test.
void writeIncludedLines(Run& run, const std::string& text) {
    std::string line;
    for (std::size_t pos = 0; nextLine(text, pos, line);) {
        run.lineText = line + "\r\n";
        flushLineText(run);
    }
    run.lineText.clear();
}

}  // namespace

void expandIncludeDirective(Run& run) {
    if (!beginsWith(run.lineText, "#INCLUDE")) return;
    if (!includeCountsHere(run)) return;
    if (run.directives.passIncludes) {
        passIncludeOn(run);
        return;
    }
    const std::string path = includePathOf(run, run.lineText);
    writeIncludeMarker(run, wordOf(normalizeSpaces(run.lineText), 2));
    writeIncludedLines(run, readIncludeFile(run, path));
}

std::vector<std::string> includePathsOfSource(const Run& run) {
    std::vector<std::string> paths;
    std::string_view text = run.reading.sourceText;
    std::string line;
    for (std::size_t pos = run.reading.sourcePos; nextLine(text, pos, line);)
        if (beginsWith(line, "#INCLUDE")) paths.push_back(includePathOf(run, line));
    return paths;
}

}  // namespace corvane
