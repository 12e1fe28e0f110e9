#include "driver/run_once.h"

#include <exception>
#include <new>
#include <utility>

#include "core/fatal.h"
#include "core/path_style.h"
#include "core/text.h"
#include "driver/delivery.h"
#include "driver/paths.h"
#include "driver/reading.h"
#include "driver/report_windows.h"
#include "driver/simulation.h"
#include "preproc/include.h"
#include "preproc/misspelt.h"
#include "preproc/option_directives.h"
#include "preproc/pio_blocks.h"
#include "preproc/run.h"

namespace corvane {
namespace {

std::string withoutDoubleQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

std::string parameterReport(const std::vector<std::string>& args) {
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    return "Check the setup of the Action Menu in Halyard is correct.\r\n" + std::to_string(args.size()) +
           " is passed\r\n1st is " + arg(0) + "\r\n2nd is " + arg(1) + "\r\n3rd is " + arg(2) + "\r\n";
}

// A mode in another letter case is no mode: the console says how the modes are written.
std::string modeHint(const std::string& mode) {
    const std::string lower = toLowerAscii(mode);
    if (lower != "tiller" && lower != "halyard" && lower != "piocheck") return {};
    return "The modes are written exactly Tiller, Halyard or PIOCHECK, not " + mode + ".\n";
}

// The host folder must be there before any working file is made in it, or in the data
// folder that it decides; an empty one is the current folder.
void checkHostFolder(Run& run, const std::vector<std::string>& args) {
    const std::string& host = run.state.hostFolder;
    if (host.empty() || run.platform.files.entryInfo(host).isFolder) return;
    reportFatal("The host folder passed as the HOSTFOLDER parameter is not a folder\r\nFolder Not FOUND :" + host +
                "\r\n" + parameterReport(args));
}

void takeParameters(Run& run, const std::vector<std::string>& rawArgs) {
    std::vector<std::string> args;
    for (const std::string& arg : rawArgs) args.push_back(withoutDoubleQuotes(arg));
    if (args.size() != 3)
        reportFatal("Corvane expects 3 Parameters to be passed\r\n" + parameterReport(args), {},
                    "Try 'corvane --help'.\n");
    RunState& state = run.state;
    state.sourcePath = args[0];
    const PathStyle style = run.platform.files.pathStyle();
    state.hostFolder = args[1].empty() ? args[1] : withTrailingSeparator(style, args[1]);
    resolveRunPaths(run);

    std::optional<RunMode> mode = parseRunMode(args[2]);
    if (!mode)
        reportFatal("Corvane expects 3rd Parameters to be one of Tiller , Halyard or PIOCHECK \r\n" +
                        parameterReport(args),
                    {}, modeHint(args[2]));
    checkHostFolder(run, args);
    state.tillerMode = *mode == RunMode::Tiller;
    state.pioCheckMode = *mode == RunMode::PioCheck;
    state.targetProgram = state.hostFolder + executableName(style, state.tillerMode ? "Tiller" : "Halyard");
}

[[noreturn]] void reportMissingSource(Run& run, const std::string& reason) {
    reportFatal("The passed Halyard .bas file cannot be opened\r\nFile Not FOUND :" + run.state.sourcePath +
                "\r\nCheck that the Halyard Action menu is passing the correct parameters\r\n" + reasonLine(reason));
}

// The source and the files it includes, which no working file may be.
void noteFilesRead(Run& run) {
    FileSystem& files = run.platform.files;
    noteReadFile(run.files, files, run.state.sourcePath, "The file is the source being processed");
    for (const std::string& path : includePathsOfSource(run))
        noteReadFile(run.files, files, path, "The file is included by the source");
}

// Creates lineno.txt (Tiller mode) and PasmErrors.txt, or ends the run.
void createWorkingFiles(Run& run) {
    FileSystem& files = run.platform.files;
    const std::string& folder = run.state.dataFolder;
    if (run.state.tillerMode) run.files.lineMap.file = createWorkingFile(run.files, files, folder, lineMapName);
    run.files.errorFile.file = createWorkingFile(run.files, files, folder, errorFileName);
}

// Returns the number of PIO lines reported in error.
std::int64_t runPhases(Run& run, const std::vector<std::string>& args) {
    takeParameters(run, args);
    // The source is read before the working files are made, so that none of them is made
    // over a file the run reads; a source that cannot be read is reported after them.
    const std::optional<std::string> sourceFailure = openSource(run);
    if (!sourceFailure) noteFilesRead(run);
    createWorkingFiles(run);
    if (sourceFailure) reportMissingSource(run, *sourceFailure);
    readSource(run);
    reportPioReadingEnd(run);
    reportMisspeltDirectives(run);  // all above a block comment never closed, which takes the rest
    reportUnclosedBlockComment(run);
    reportBadSimulationLines(run);
    const std::optional<SimTrace> simulation = simulateForCheckReport(run);
    deliverResult(run);
    std::int64_t errorsReported = run.state.pioErrorCount;
    if (run.state.pioErrorCount > 0 || run.state.pioCheckMode) showPioCheckWindow(run, simulation);
    // Warnings of a run that shows no check window still reach the console.
    if (!run.diagnostics.text.empty()) run.platform.console.showDiagnostics(std::exchange(run.diagnostics.text, {}));
    if (run.directives.debugLog) showDebugLogWindow(run);
    return errorsReported;
}

// The working files keep what the run wrote before it stopped, as they would have had it
// been written straight into them; the report comes after.
int endWithFatalReport(Run& run, const std::string& message, const std::string& diagnostic = {},
                       const std::string& consoleHint = {}) {
    closeWorkingFiles(run.files, run.state.dataFolder);
    showFatalReport(run, message, diagnostic, consoleHint);
    return 1;
}

// Gives back the run's largest texts, so that the report of an exhausted memory can be shown.
void releaseRunTexts(Run& run) {
    std::string().swap(run.state.outputText);
    std::string().swap(run.reading.sourceText);
    std::string().swap(run.lineText);
    std::string().swap(run.diagnostics.text);
    run.includes.texts.clear();
}

}  // namespace

// Nothing the run throws goes further: a fatal stop, an exhausted memory or any other
// failure ends in the fatal report and status 1.
int runOnce(Platform& platform, const std::vector<std::string>& args) {
    Run run(platform);
    try {
        return runPhases(run, args) > 0 ? 2 : 0;
    } catch (const FatalStop& stop) {
        return endWithFatalReport(run, stop.message, stop.diagnostic, stop.consoleHint);
    } catch (const std::bad_alloc&) {
        releaseRunTexts(run);
        return endWithFatalReport(run, "Out of memory");
    } catch (const std::exception& error) {
        return endWithFatalReport(run, error.what());
    }
}

}  // namespace corvane
