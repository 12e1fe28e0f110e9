#include "preproc/include.h"

#include "driver/run.h"

namespace corvane {

// #INCLUDE is not recognised yet: the line goes on as ordinary text.
void expandIncludeDirective(Run&) {}

}  // namespace corvane
