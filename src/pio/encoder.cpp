#include "pio/encoder.h"

#include "driver/run.h"

namespace corvane {

// Not written yet: no word is an instruction.
bool isInstructionWord(std::string_view) { return false; }
std::int64_t assembleInstruction(Run&, PioLine&, const std::string&) { return pioDone; }
std::int64_t decodeDirective(Run&, PioLine&) { return pioNothing; }

}  // namespace corvane
