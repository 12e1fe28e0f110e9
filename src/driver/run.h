// The context of one run: its records and the platform it works through. Every
// operation of the system takes it by reference; there is no global state.
#pragma once

#include <cstddef>
#include <string>

#include "driver/run_state.h"
#include "driver/working_files.h"
#include "pio/pio_assembler.h"
#include "platform/platform.h"
#include "preproc/arrays.h"
#include "preproc/conditionals.h"
#include "preproc/library.h"
#include "preproc/options.h"
#include "preproc/replace.h"

namespace corvane {

struct Run {
    explicit Run(Platform& p) : platform(p) {}

    Platform& platform;
    RunState state;
    DirectiveOptions directives;
    PasmOptions pasm;
    PioAssembler pio;
    ConditionalState conditionals;
    ReplaceState replace;
    ArrayState arrays;
    LibraryState library;
    WorkingFiles files;

    std::string sourceText;       // the source as read at the start of this reading
    std::size_t sourcePos = 0;    // where the next line starts
    std::string lineText;         // the working text of the line being processed
    bool lineNumberResetPending = false;  // a restart that kept its line sets 0 after it
};

}  // namespace corvane
