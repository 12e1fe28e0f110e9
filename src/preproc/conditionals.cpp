#include "preproc/conditionals.h"

#include "driver/run.h"

namespace corvane {

// No conditional directive is recognised yet: level 0 stays active.
bool isLevelActive(const Run&) { return true; }

void applyConditionalDirectives(Run&) {}

}  // namespace corvane
