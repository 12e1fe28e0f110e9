// #DEFINE, #IFDEF, #IFNDEF, #ELSE and #ENDIF, and whether the current level is active.
#pragma once

namespace corvane {

struct Run;

bool isLevelActive(const Run& run);
// #DEFINE while the level is active, then the block directives at every level.
void applyConditionalDirectives(Run& run);

}  // namespace corvane
