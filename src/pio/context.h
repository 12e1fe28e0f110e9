// What the assembler's entry points work on: the narrow context of a PIO line, and the
// result of assembling one.
#pragma once

#include <cstdint>

#include "core/diagnostics.h"
#include "core/options.h"
#include "core/working_files.h"
#include "pio/pio_assembler.h"

namespace corvane {

// The assembler's own state, its options, the mode flag it reads and where its reports
// go; every member refers to a record that lives for the whole run.
struct PioContext {
    PioAssembler& assembler;
    const PasmOptions& options;
    ErrorFile& errorFile;      // error blocks, register displays and the check report
    DebugLog& debugLog;        // the lines traced while #DEBUG is in force
    std::int64_t& errorCount;  // the PIO lines reported in error
    bool pioCheckMode = false;  // the check report also lists the generated commands
    Diagnostics& diagnostics;   // a line for each error, for editors
    std::string_view sourceFile = {};  // the file of the lines, as the run names it
    std::int64_t lineNumber = 0;  // of the line in hand in its file, from 1
};

// The same context for a report about another line, one the first reading met.
inline PioContext onLine(const PioContext& context, std::int64_t lineNumber) {
    PioContext moved = context;
    moved.lineNumber = lineNumber;
    return moved;
}

// What one line of the second reading gives besides an instruction word.
enum class PioLineKind {
    Word,      // an instruction word, to be listed and loaded
    Accepted,  // nothing to emit
    Nothing,   // nothing on the line
    Done,      // already in the report, or skipped
    KeepLine,  // .wrap_target, .wrap or a label line, kept among the commands
};

struct PioLineResult {
    PioLineKind kind = PioLineKind::Nothing;
    std::int64_t word = 0;  // with Word only
    bool operator==(const PioLineResult&) const = default;
};

inline PioLineResult instructionWord(std::int64_t word) { return {PioLineKind::Word, word}; }

}  // namespace corvane
