// #DEFINE, #IFDEF, #IFNDEF, #ELSE and #ENDIF, and whether the current level is active.
#pragma once

namespace corvane {

struct Run;

// The defined names and the conditional levels; they live for the whole run.
struct ConditionalState {};

bool isLevelActive(const Run& run);
// #DEFINE while the level is active, then the block directives at every level.
void applyConditionalDirectives(Run& run);

}  // namespace corvane
