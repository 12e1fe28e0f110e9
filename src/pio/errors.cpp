#include "pio/errors.h"

#include "driver/run.h"

namespace corvane {

// Not written yet: no error block is produced.
std::vector<std::string> pioErrorBlock(const std::string&, const std::string&, const std::string&, int) { return {}; }
void reportPioError(Run&, const std::string&, const std::string&, const std::string&, int) {}
void rejectPioLine(Run&, const std::string&, const std::string&, const std::string&, const std::string&) {}

}  // namespace corvane
