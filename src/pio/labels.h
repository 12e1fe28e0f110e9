// Labels: pass 1 records every label line with its address, per state machine, and the
// jumps of the second reading go to the first entry of a name. The second reading meets
// the label lines again and tells where each one stands now, so that a label defined
// twice, or one that moved between the readings, is reported instead of jumped to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pio/context.h"

namespace corvane {

// Pass 1: the label (lower case, with its ":") at the current block's next address,
// for the current machine.
void recordLabel(PioAssembler& assembler, const std::string& name);
// The address pass 1 recorded first for the label on the current machine.
std::optional<std::int32_t> labelAddress(const PioAssembler& assembler, const std::string& name);

// The second reading meets a label line: false, after an error on the line, when the
// label was met before on this machine or stands elsewhere than pass 1 put it.
bool placeLabel(PioContext& context, const std::string& sourceLine, const std::string& name);
// After the second reading: an error for every label of pass 1 that the second reading
// did not meet.
void reportLabelsNotReached(PioContext& context);

// An #ESP_CLIPBOARD restart of the first reading: pass 1 starts over, so its labels and
// defines go.
void forgetPass1Layout(PioAssembler& assembler);

}  // namespace corvane
