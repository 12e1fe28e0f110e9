#include "preproc/arrays.h"

#include <optional>

#include "core/fatal.h"
#include "core/path_style.h"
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

// The generated file a run of the generator writes: the argument after -progout.
std::string generatedFileOf(const GeneratorRun& generator) { return generator.args.back(); }

// Why the generator failed: why it could not be started, the first line of what it wrote
// to standard error, or its exit status when it wrote nothing.
std::string generatorFailure(const ProgramRun& result) {
    if (!result.started) return "Gridwright could not be started: " + result.errorText;
    std::string_view text = result.errorText;
    std::string line;
    for (std::size_t pos = 0; nextLine(text, pos, line);)
        if (!withoutOuterSpaces(line).empty()) return std::string(withoutOuterSpaces(line));
    if (result.status < 0) return "Gridwright did not end of itself";
    return "Gridwright ended with status " + std::to_string(result.status);
}

// Writes the configuration and waits for Gridwright. The generated file of an earlier
// run goes first, so that a failed generation can never leave it to be pasted; the
// reason of a failure is kept for the #ARRAYINCLUDE of the file. A generated file or a
// configuration that is the source or one of its includes is not touched.
void runGenerator(Run& run, const GeneratorRun& generator) {
    ArrayState& arrays = run.arrays;
    FileSystem& files = run.platform.files;
    const std::string generated = generatedFileOf(generator);
    arrays.failedGenerations.erase(generated);
    if (const ReadFile* read = readFileAt(run.files, files, generated)) {
        arrays.failedGenerations[generated] = read->what + ", so it is not generated";
        return;
    }
    files.removeFile(generated);
    if (const ReadFile* read = readFileAt(run.files, files, arrays.arrayConfigPath)) {
        arrays.failedGenerations[generated] = read->what + ", so " + arrays.arrayConfigPath + " is not written";
        return;
    }
    if (std::optional<std::string> failure = files.replaceFile(arrays.arrayConfigPath, generator.configText)) {
        arrays.failedGenerations[generated] =
            "The configuration " + arrays.arrayConfigPath + " cannot be written: " + *failure;
        return;
    }
    const std::string gridwright = executableName(run.platform.files.pathStyle(), "Gridwright");
    const ProgramRun result = run.platform.processes.runAndWait(gridwright, generator.args);
    if (result.status != 0) arrays.failedGenerations[generated] = generatorFailure(result);
}

// Gridwright runs again only for a configuration or arguments of its own: a repeated
// #ARRAYEND would make the same file. Before any #ARRAYSTART there is nothing to make.
void handleArrayEnd(Run& run) {
    if (!beginsWith(run.lineText, "#ARRAYEND")) return;
    ArrayState& arrays = run.arrays;
    commentOutArrayLine(run);
    arrays.inArrayBlock = false;
    if (!arrays.generateArrays || arrays.arrayGeneratorArgs.empty()) return;
    GeneratorRun generator{arrays.arrayGeneratorArgs, arrays.arrayConfigText};
    if (arrays.lastGeneratorRun == generator) return;
    runGenerator(run, generator);
    arrays.lastGeneratorRun = std::move(generator);
}

// An array's files are named after it in the current folder: a name that holds a folder
// separator would reach files elsewhere, so its block makes nothing and its file is not read.
bool isOneFileName(std::string_view name) { return name.find_first_of("/\\") == std::string_view::npos; }

void handleArrayStart(Run& run) {
    if (!beginsWith(run.lineText, "#ARRAYSTART")) return;
    run.lineText = std::string(withoutLeadingSpaces(run.lineText));
    const std::string words = normalizeSpaces(run.lineText);
    const std::string name = wordOf(words, 4);
    ArrayState& arrays = run.arrays;
    arrays.inArrayBlock = true;
    arrays.arrayConfigPath = "z_" + name + ".cfg";
    arrays.arrayGeneratorArgs.clear();
    if (isOneFileName(name))
        arrays.arrayGeneratorArgs = {"-cfgin", arrays.arrayConfigPath, "-progout", "z_" + name + ".bas"};
    arrays.arrayConfigText = std::string("*").append(toLowerAscii(wordOf(words, 2))).append(" ");
    arrays.arrayConfigText.append(toLowerAscii(wordOf(words, 3))).append(" ").append(name).append("\r\n");
    commentOutArrayLine(run);
}

// The generated file of the array, unless its generation failed or its name reaches
// outside the current folder; the failure then says why.
FileContent generatedFileContent(Run& run, const std::string& arrayName, const std::string& name) {
    if (!isOneFileName(arrayName)) return {false, {}, "An array name is one file name, without \"/\" or \"\\\""};
    auto failure = run.arrays.failedGenerations.find(name);
    if (failure != run.arrays.failedGenerations.end()) return {false, {}, failure->second};
    return run.platform.files.readFile(name);
}

// The generated lines follow the commented directive and an empty line, and one more
// empty line closes them; the writer treats them like code lines of the source.
void includeArrayFile(Run& run) {
    if (!beginsWith(run.lineText, "#ARRAYINCLUDE")) return;
    const std::string arrayName = wordOf(normalizeSpaces(run.lineText), 2);
    const std::string name = "z_" + arrayName + ".bas";
    run.lineText = "'" + run.lineText + "\r\n\r\n";
    FileContent generated = generatedFileContent(run, arrayName, name);
    if (!generated.read)
        reportFatal("A file referenced by an  #ARRAYINCLUDE directive cannot be found\r\nFile Not FOUND :" + name +
                        "\r\n" + reasonLine(generated.failure),
                    diagnosticOfLine(run, "generated array file " + name + " not found" +
                                             (generated.failure.empty() ? "" : ": " + generated.failure)));
    std::string_view text = withoutByteOrderMark(generated.bytes);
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

// Runs before the #ARRAYSTART test, so a second #ARRAYSTART inside a block is collected
// like any other block line. "':" lines are options for the generator.
void collectArrayBlockLine(Run& run) {
    if (!run.arrays.inArrayBlock) return;
    if (beginsWith(run.lineText, "':")) run.lineText = std::string(withoutLeadingSpaces(run.lineText).substr(1));
    run.arrays.arrayConfigText += run.lineText + "\r\n";
    commentOutArrayLine(run);
}

std::string withEndKeywordsApart(std::string_view line) {
    return cutAtEndKeyword(cutAtEndKeyword(std::string(line), "End CFunction"), "End CSub");
}

void startArrayReading(Run& run) {
    ArrayState& arrays = run.arrays;
    arrays.inArrayBlock = false;
    arrays.lastGeneratorRun.reset();
    arrays.failedGenerations.clear();
}

void applyArrayDirectives(Run& run) {
    handleArrayGenerate(run);
    handleArrayEnd(run);
    collectArrayBlockLine(run);
    handleArrayStart(run);
    includeArrayFile(run);
}

}  // namespace corvane
