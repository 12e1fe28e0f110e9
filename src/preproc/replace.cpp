#include "preproc/replace.h"

#include "driver/run.h"

namespace corvane {

// Neither #REPLACE nor block comments are recognised yet: lines go on unchanged.
bool takeReplaceDirective(Run&) { return false; }
void applyReplaceRules(Run&) {}
void forgetReplaceRules(Run&) {}
void startBlockComment(Run&) {}
bool writeBlockCommentLine(Run&) { return false; }

}  // namespace corvane
