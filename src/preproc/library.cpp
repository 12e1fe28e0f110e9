#include "preproc/library.h"

#include "preproc/run.h"
#include "core/path_style.h"
#include "core/text.h"

namespace corvane {
namespace {

// Loading a library throws away what was written so far; only the 'target line, when
// one has been read, stays in front of the library lines. The line map is left alone.
void restartOutput(Run& run) { run.state.outputText = run.directives.targetLine; }

void loadLibrary(Run& run, int kind) {
    run.library.libraryLoad = kind;
    restartOutput(run);
}

// A named load saves the lines it loads. The collected text starts afresh here, so
// that the file holds the same library lines as the output, also when the source is
// read a second time or an earlier file could not be written.
void loadLibraryIntoFile(Run& run) {
    LibraryState& library = run.library;
    library.libraryLoad = 1;
    std::string name = wordOf(normalizeSpaces(run.lineText), 2);
    if (!name.empty()) {
        library.saveLibraryFile = true;
        library.libraryFilePath = libraryFileName(name);
        library.libraryText.clear();
    }
    restartOutput(run);
}

std::string libraryPathOf(const Run& run, const std::string& fileName) {
    return isAbsolutePath(run.platform.files.pathStyle(), fileName) ? fileName : run.state.startFolder + fileName;
}

// The source, its includes and the output belong to the user: a library is never saved
// over one of them, under whatever name or link.
bool isUsersFile(Run& run, const std::string& path) {
    FileSystem& files = run.platform.files;
    if (readFileAt(run.files, files, path)) return true;
    std::optional<FileIdentity> library = files.identityOf(path);
    return library && library == files.identityOf(run.state.outputPath);
}

bool writeLibraryFile(Run& run, const std::string& path) {
    return !isUsersFile(run, path) && !run.platform.files.replaceFile(path, run.library.libraryText);
}

// A file that cannot or may not be written is skipped silently and its text kept.
void endLibrarySection(Run& run) {
    LibraryState& library = run.library;
    library.librarySection = 0;
    if (!library.saveLibraryFile) return;
    if (writeLibraryFile(run, libraryPathOf(run, library.libraryFilePath))) library.libraryText.clear();
    library.saveLibraryFile = false;
    library.libraryLoad = 1;
}

// Longer keys first: the shorter ones are their beginnings.
void applyLibraryDirective(Run& run) {
    const std::string& line = run.lineText;
    int& section = run.library.librarySection;
    if (beginsWith(line, "#LIBRARYLOAD2")) loadLibrary(run, 3);
    else if (beginsWith(line, "#LIBRARYLOAD1")) loadLibrary(run, 2);
    else if (beginsWith(line, "#LIBRARYLOAD")) loadLibraryIntoFile(run);
    else if (beginsWith(line, "#LIBRARYSTART2")) section = 3;
    else if (beginsWith(line, "#LIBRARYSTART1")) section = 2;
    else if (beginsWith(line, "#LIBRARYSTART")) section = 1;
    else endLibrarySection(run);
}

}  // namespace

std::string libraryFileName(const std::string& name) {
    static constexpr std::string_view extension = ".lib";
    bool endsInLib = name.size() >= extension.size() &&
                     toLowerAscii(std::string_view(name).substr(name.size() - extension.size())) == extension;
    return endsInLib ? name : name + std::string(extension);
}

bool takeLibraryDirective(Run& run) {
    const std::string& line = run.lineText;
    if (!beginsWith(line, "#LIBRARYLOAD") && !beginsWith(line, "#LIBRARYSTART") &&
        !beginsWith(line, "#LIBRARYEND"))
        return false;
    // Inside a block comment the directive does nothing and its line is dropped.
    if (!run.replace.inBlockComment) applyLibraryDirective(run);
    return true;
}

// Loaded lines go in as the sequence left them, past the writer: comments and empty
// lines stay, the conditional level is not asked, and no line map entry is written.
bool takeLibraryLine(Run& run) {
    LibraryState& library = run.library;
    if (library.libraryLoad == 0) return false;
    if (library.librarySection != library.libraryLoad) return true;
    std::string line = run.lineText + "\r\n";
    run.state.outputText += line;
    library.libraryText += line;
    return true;
}

bool dropLibrarySectionLine(Run& run) {
    return run.library.librarySection != 0 && !run.directives.noLibrary;
}

}  // namespace corvane
