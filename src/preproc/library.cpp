#include "preproc/library.h"

#include "driver/run.h"

namespace corvane {

// No library directive is recognised yet: no section is open and none is loaded.
bool takeLibraryDirective(Run&) { return false; }
bool takeLibraryLine(Run&) { return false; }
bool dropLibrarySectionLine(Run&) { return false; }

}  // namespace corvane
