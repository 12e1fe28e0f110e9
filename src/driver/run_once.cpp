#include "driver/run_once.h"

#include <malloc.h>

#include "driver/delivery.h"
#include "driver/fatal.h"
#include "driver/paths.h"
#include "driver/report_windows.h"
#include "driver/run.h"
#include "driver/source.h"
#include "driver/working_files.h"
#include "pio/blocks.h"
#include "preproc/line_loop.h"
#include "preproc/replace.h"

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

void takeParameters(Run& run, const std::vector<std::string>& rawArgs) {
    std::vector<std::string> args;
    for (const std::string& arg : rawArgs) args.push_back(withoutDoubleQuotes(arg));
    if (args.size() != 3) reportFatal(run, "Corvane expects 3 Parameters to be passed\r\n" + parameterReport(args));
    RunState& state = run.state;
    state.sourcePath = args[0];
    state.hostFolder = args[1];
    resolveRunPaths(run);

    std::optional<RunMode> mode = parseRunMode(args[2]);
    if (!mode)
        reportFatal(run, "Corvane expects 3rd Parameters to be one of Tiller , Halyard or PIOCHECK \r\n" +
                             parameterReport(args));
    state.runMode = *mode;
    state.tillerMode = *mode == RunMode::Tiller;
    state.halyardMode = !state.tillerMode;
    state.pioCheckMode = *mode == RunMode::PioCheck;
    state.targetProgram = state.hostFolder + (state.tillerMode ? "Tiller" : "Halyard");
}

void openSourceOrFail(Run& run) {
    if (!openSource(run))
        reportFatal(run, "The passed Halyard .bas file cannot be opened\r\nFile Not FOUND :" + run.state.sourcePath +
                             "\r\nCheck that the Halyard Action menu is passing the correct parameters\r\n");
}

// The reading ends at the end of the source or at #ENDCODE; when PIO blocks need a
// second reading it starts then, and stops again at the same #ENDCODE.
bool startSecondReadingIfPending(Run& run) {
    RunState& state = run.state;
    if (!state.secondPassPending) return false;
    state.inSecondPass = true;
    state.secondPassPending = false;
    state.endCodeSeen = false;
    restartReading(run, false);
    return true;
}

void readSource(Run& run) {
    RunState& state = run.state;
    for (;;) {
        if (sourceAtEnd(run) || state.endCodeSeen) {
            if (startSecondReadingIfPending(run)) continue;
            closeSource(run);
            return;
        }
        readSourceLine(run);
        ++state.lineNumber;
        run.directives.targetLinePending = false;  // it belongs to the 'target line alone
        processSourceLine(run);
        if (run.lineNumberResetPending) {
            run.lineNumberResetPending = false;
            state.lineNumber = 0;
        }
    }
}

// Returns the number of PIO lines reported in error.
std::int64_t runPhases(Run& run, const std::vector<std::string>& args) {
    takeParameters(run, args);
    createWorkingFiles(run);
    openSourceOrFail(run);
    readSource(run);
    reportUnclosedPioBlock(run);
    applyReplaceRules(run);
    deliverResult(run);
    std::int64_t errorsReported = run.state.pioErrorCount;
    if (run.state.pioErrorCount > 0 || run.state.pioCheckMode) {
        run.files.errorFile.reset();
        showPioCheckWindow(run);
    }
    if (run.directives.debugLog) showDebugLogWindow(run);
    return errorsReported;
}

// Blocks of 128 KiB and more are mapped on their own and given back when freed. By
// default glibc raises that threshold to the largest block freed so far (up to 32 MiB):
// when the source is read again, the growing buffer then leaves each of its steps
// behind in the heap: nearly the size of the source again, at the peak of the run.
void keepLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace

int runOnce(Platform& platform, const std::vector<std::string>& args) {
    keepLargeBlocksMapped();
    Run run(platform);
    try {
        return runPhases(run, args) > 0 ? 2 : 0;
    } catch (const FatalStop&) {
        return 1;
    }
}

}  // namespace corvane
