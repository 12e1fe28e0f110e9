#include "preproc/include.h"

#include <algorithm>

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

// The name as the line gives it: a quoted name whole, with its spaces («"inc lus.inc"»), up
// to the quote that ends it before a space or the line's end; else the directive's second
// word.
std::string includeNameText(std::string_view line) {
    const std::string_view text = withoutLeadingSpaces(line);
    const std::size_t nameStart = text.find_first_not_of(' ', std::string_view("#INCLUDE").size());
    if (nameStart != std::string_view::npos && text[nameStart] == '"')
        for (std::size_t close = text.find('"', nameStart + 1); close != std::string_view::npos;
             close = text.find('"', close + 1))
            if (close + 1 == text.size() || text[close + 1] == ' ')
                return std::string(text.substr(nameStart, close - nameStart + 1));
    return wordOf(normalizeSpaces(line), 2);
}

// The file lies at the source folder + the name without its quotes, taken from the
// folder the run started in: the current folder is never changed.
std::string includePathOf(const Run& run, std::string_view line) {
    std::string name = includeNameText(line);
    std::erase(name, '"');
    return run.state.sourceFolder + name;
}

// A file is read once in the run: a later #INCLUDE of the same path, in this reading or
// the next, takes the text that was read first, as the readings take the source's.
const std::string& readIncludeFile(Run& run, const std::string& path) {
    std::map<std::string, std::string>& texts = run.includes.texts;
    if (auto known = texts.find(path); known != texts.end()) return known->second;
    FileContent content = run.platform.files.readFile(path);
    if (!content.read) {
        const std::string problem = content.failure.empty() ? " not found" : " cannot be read: " + content.failure;
        reportFatal("A file referenced by an  #INCLUDE directive cannot be found\r\nFile Not FOUND :" + path +
                        "\r\n" + reasonLine(content.failure),
                    diagnosticOfLine(run, "included file " + path + problem));
    }
    return texts.emplace(path, std::move(content.bytes)).first->second;
}

// The included lines go straight to the writer, each as it stands in the file: they
// take no directive test. The output grows at once by the file's size, so that a large
// file is not copied again and again as the output doubles.
void writeIncludedLines(Run& run, std::string_view text) {
    text = withoutByteOrderMark(text);
    std::string& output = run.state.outputText;
    const std::size_t needed = output.size() + text.size() + text.size() / 8 + 2;  // lines gain a CR
    if (needed > output.capacity()) output.reserve(std::max(needed, 2 * output.capacity()));
    for (std::size_t pos = 0; pos < text.size();) writeOutputLine(run, lineAt(text, pos));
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
    writeIncludeMarker(run, includeNameText(run.lineText));
    writeIncludedLines(run, readIncludeFile(run, path));
}

// The lines are found from the places of the key, which memchr finds: most lines hold no
// "#". A place counts where only spaces stand between it and the start of its line.
std::vector<std::string> includePathsOfSource(const Run& run) {
    constexpr std::string_view key = "#INCLUDE";
    std::vector<std::string> paths;
    const std::string_view text = run.reading.sourceText;
    const std::size_t first = run.reading.sourcePos;
    for (std::size_t at = findIgnoringCase(text, key, first), next; at != std::string_view::npos;
         at = findIgnoringCase(text, key, next)) {
        std::size_t start = at;
        while (start > first && text[start - 1] == ' ') --start;
        next = at + 1;
        if (start > first && text[start - 1] != '\r' && text[start - 1] != '\n') continue;
        next = start;
        paths.push_back(includePathOf(run, lineAt(text, next)));
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

}  // namespace corvane
