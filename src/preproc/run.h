// The context of one run as the preprocessor sees it: the run's records, the tables of
// the directive families, the line in hand and the platform the directives reach files
// and programs through. Every directive operation takes it by reference; there is no
// global state.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/diagnostics.h"
#include "core/options.h"
#include "core/run_state.h"
#include "core/working_files.h"
#include "pio/context.h"
#include "pio/pio_assembler.h"
#include "platform/platform.h"
#include "preproc/arrays.h"
#include "preproc/conditionals.h"
#include "preproc/include.h"
#include "preproc/library.h"
#include "preproc/replace.h"

namespace corvane {

struct Run {
    explicit Run(Platform& p) : platform(p) {}

    Platform& platform;
    RunState state;
    ReadingState reading;
    DirectiveOptions directives;
    PasmOptions pasm;
    PioAssembler pio;
    ConditionalState conditionals;
    IncludeState includes;
    ReplaceState replace;
    ArrayState arrays;
    LibraryState library;
    WorkingFiles files;
    Diagnostics diagnostics;  // of the errors so far, for the console

    std::map<std::int64_t, std::string> badSimulationLines;  // #PIOSIM lines with a bad value, by line
    std::map<std::int64_t, std::string> misspeltDirectives;  // the warning of each such line, by line

    std::string lineText;  // the working text of the line being processed
};

// The line for editors of an error on the source line in hand.
inline std::string diagnosticOfLine(const Run& run, std::string_view message) {
    return diagnosticLine(run.state.sourcePath, run.reading.lineNumber, message);
}

// The assembler's narrow context within the run.
inline PioContext pioContext(Run& run) {
    return {run.pio, run.pasm, run.files.errorFile, run.files.debugLog,
            run.state.pioErrorCount, run.state.pioCheckMode, run.diagnostics, run.state.sourcePath,
            run.reading.lineNumber};
}

}  // namespace corvane
