// #DEFINE, #IFDEF, #IFNDEF, #ELSE and #ENDIF, and whether the current level is active.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {

struct Run;

// The defined names, which live for the whole run, and the conditional levels of the
// current reading.
struct ConditionalState {
    // Every defined name wrapped in asterisks, as in "*DEBUG**FAST*"; it only grows.
    std::string defineList;
    // The text between each two neighbouring asterisks of the list, in lower case: the
    // defined names, or the pieces of those that hold asterisks.
    std::unordered_set<std::string> definedPieces;
    // One flag per open level, level 0 first; the last is the current level. Blocks
    // nest as deep as the source goes.
    std::vector<bool> levelActive{true};
};

bool isLevelActive(const Run& run);
// A new reading starts at level 0; the defined names stay.
void startConditionalReading(Run& run);
// #DEFINE while the level is active, then the block directives at every level.
void applyConditionalDirectives(Run& run);

}  // namespace corvane
