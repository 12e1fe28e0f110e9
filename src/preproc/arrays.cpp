#include "preproc/arrays.h"

#include <optional>

#include "core/fatal.h"
#include "preproc/run.h"
#include "core/text.h"

namespace corvane {
namespace {

// Array directive lines keep their leading spaces and get no empty line after them.
void commentOutArrayLine(Run& run) { run.lineText = "'" + run.lineText; }

void handleArrayGenerate(Run& run) {
    if (!beginsWith(run.lineText, "#ARRAYGENERATE")) return;
    run.arrays.generateArrays = true;
    commentOutArrayLine(run);
}

// Writes the configuration and waits for Gridwright. A configuration that cannot be
// written and a generator that fails are not reported: the missing generated file is
// caught at #ARRAYINCLUDE.
void handleArrayEnd(Run& run) {
    if (!beginsWith(run.lineText, "#ARRAYEND")) return;
    ArrayState& arrays = run.arrays;
    commentOutArrayLine(run);
    arrays.inArrayBlock = false;
    if (!arrays.generateArrays) return;
    if (!arrays.arrayConfigPath.empty()) run.platform.files.replaceFile(arrays.arrayConfigPath, arrays.arrayConfigText);
    run.platform.processes.runAndWait("Gridwright", arrays.arrayGeneratorArgs);
}

// Runs before the #ARRAYSTART test, so a second #ARRAYSTART inside a block is collected
// like any other block line. "':" lines are options for the generator.
void collectArrayLine(Run& run) {
    if (!run.arrays.inArrayBlock) return;
    if (beginsWith(run.lineText, "':")) run.lineText = std::string(withoutLeadingSpaces(run.lineText).substr(1));
    run.arrays.arrayConfigText += run.lineText + "\r\n";
    commentOutArrayLine(run);
}

void handleArrayStart(Run& run) {
    if (!beginsWith(run.lineText, "#ARRAYSTART")) return;
    run.lineText = std::string(withoutLeadingSpaces(run.lineText));
    const std::string words = normalizeSpaces(run.lineText);
    const std::string name = wordOf(words, 4);
    ArrayState& arrays = run.arrays;
    arrays.inArrayBlock = true;
    arrays.arrayConfigPath = "z_" + name + ".cfg";
    arrays.arrayGeneratorArgs = {"-cfgin", arrays.arrayConfigPath, "-progout", "z_" + name + ".bas"};
    arrays.arrayConfigText =
        "*" + toLowerAscii(wordOf(words, 2)) + " " + toLowerAscii(wordOf(words, 3)) + " " + name + "\r\n";
    commentOutArrayLine(run);
}

// The generated lines follow the commented directive and an empty line, and one more
// empty line closes them; the writer treats them like code lines of the source.
void includeArrayFile(Run& run) {
    if (!beginsWith(run.lineText, "#ARRAYINCLUDE")) return;
    const std::string name = "z_" + wordOf(normalizeSpaces(run.lineText), 2) + ".bas";
    run.lineText = "'" + run.lineText + "\r\n\r\n";
    std::optional<std::string> generated = run.platform.files.readFile(name);
    if (!generated)
        reportFatal("A file referenced by an  #ARRAYINCLUDE directive cannot be found\r\nFile Not FOUND :" + name +
                             "\r\n");
    std::string_view text = withoutByteOrderMark(*generated);
    std::string line;
    for (std::size_t pos = 0; nextLine(text, pos, line);) run.lineText += withEndKeywordsApart(line) + "\r\n";
    run.lineText += "\r\n";
}

std::string cutAtEndKeyword(std::string line, std::string_view keyword) {
    std::size_t at = findIgnoringCase(line, keyword);
    if (at == std::string::npos) return line;
    return line.substr(0, at) + "\r\n" + std::string(keyword);
}

}  // namespace

std::string withEndKeywordsApart(std::string_view line) {
    return cutAtEndKeyword(cutAtEndKeyword(std::string(line), "End CFunction"), "End CSub");
}

void applyArrayDirectives(Run& run) {
    handleArrayGenerate(run);
    handleArrayEnd(run);
    collectArrayLine(run);
    handleArrayStart(run);
    includeArrayFile(run);
}

}  // namespace corvane
