// What the two readings must agree on. Pass 1 records every label line with its address,
// per state machine, and the jumps of the second reading go to the first entry of a
// name; it records the defines too, which the second reading reads where they are used.
// The second reading meets the label and define lines again: a label defined twice, one
// that moved between the readings, and a define that only the first reading has are
// reported instead of used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pio/context.h"

namespace corvane {

// A label after those of the machine; the first of its name and the first at its
// address stay the ones found.
void addLabel(PioMachine& machine, const PioLabel& label);
// Pass 1: the label (lower case, with its ":") at the current block's next address,
// for the current machine and program; `line` is the source line it stands on.
void recordLabel(PioAssembler& assembler, const std::string& name, std::int64_t line);
// The address pass 1 recorded first for the label on the current machine, or with
// perProgram in the current program.
std::optional<std::int32_t> labelAddress(const PioAssembler& assembler, const std::string& name, bool perProgram);

// The second reading meets a label line: false, after an error on the line, when the
// label was met before on this machine or stands elsewhere than pass 1 put it.
bool placeLabel(PioContext& context, std::string_view sourceLine, const std::string& name);
// After the second reading: an error for every label and every define of pass 1 that the
// second reading did not meet.
void reportFirstReadingOnly(PioContext& context);

// An #ESP_CLIPBOARD restart of the first reading: pass 1 starts over, so its labels and
// defines go.
void forgetPass1Layout(PioAssembler& assembler);

}  // namespace corvane
