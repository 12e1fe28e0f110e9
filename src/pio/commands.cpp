#include "pio/commands.h"

#include "driver/run.h"

namespace corvane {

// Not written yet: no commands are generated.
void addProgramLine(Run&, std::int64_t, std::int64_t, const std::string&) {}
void keepDirectiveLine(Run&, const std::string&) {}
void finishPioBlock(Run&) {}

}  // namespace corvane
