// The working files in the data folder: the line map, the error file and the debug
// log. Every write reaches the file before the call returns.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace corvane {

struct Run;

struct WorkingFiles {
    std::unique_ptr<AppendFile> lineMap;    // Tiller mode only
    std::unique_ptr<AppendFile> errorFile;  // null once closed for the check window
    std::unique_ptr<AppendFile> debugLog;   // from the first #DEBUG line on
};

// Creates lineno.txt (Tiller mode) and PasmErrors.txt, or ends the run.
void createWorkingFiles(Run& run);

void writeErrorLine(Run& run, const std::string& text);

// Creates Corvane.txt for the first #DEBUG line, or ends the run.
void openDebugLog(Run& run);
void writeDebugLine(Run& run, const std::string& text);

}  // namespace corvane
