#include "preproc/arrays.h"

#include "driver/run.h"

namespace corvane {

// No array directive is recognised yet: the line goes on unchanged.
void applyArrayDirectives(Run&) {}

}  // namespace corvane
