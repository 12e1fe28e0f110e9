// #REPLACE rules over the finished output, and "/*" ... "*/" block comments.
#pragma once

namespace corvane {

struct Run;

// The #REPLACE rules of the current reading and the block comment flag.
struct ReplaceState {
    bool inBlockComment = false;  // read by the library directives
};

// True when the line is a #REPLACE directive, which takes no further test.
bool takeReplaceDirective(Run& run);
void applyReplaceRules(Run& run);
// The next reading registers every rule again.
void forgetReplaceRules(Run& run);

void startBlockComment(Run& run);
// Writes the line as a comment while a block comment is open; false otherwise.
bool writeBlockCommentLine(Run& run);

}  // namespace corvane
