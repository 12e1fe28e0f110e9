/*
 * Creates the working files in the data folder and appends lines to them, each ended by CR LF. A
 * file has to be created before its lines are written, since a line for a file that is not open is
 * dropped silently.
 */
#include "driver/working_files.h"

#include "driver/fatal.h"
#include "driver/run.h"

namespace corvane {

static std::unique_ptr<AppendFile> createOrFail(Run& run, const std::string& name) {
    // The name is joined on directly, so dataFolder must already end in a separator.
    std::unique_ptr<AppendFile> file = run.platform.files.createFile(run.state.dataFolder + name);
    if (!file) reportFatal(run, "Failed to created file " + run.state.dataFolder + name);
    return file;
}

void createWorkingFiles(Run& run) {
    if (run.state.tillerMode) run.files.lineMap = createOrFail(run, "lineno.txt");
    run.files.errorFile = createOrFail(run, "PasmErrors.txt");
}

void writeErrorLine(Run& run, const std::string& text) {
    if (run.files.errorFile) run.files.errorFile->append(text + "\r\n");
}

void openDebugLog(Run& run) { run.files.debugLog = createOrFail(run, "Corvane.txt"); }

void writeDebugLine(Run& run, const std::string& text) {
    if (run.directives.debugLog && run.files.debugLog) run.files.debugLog->append(text + "\r\n");
}

}  // namespace corvane
