#include "preproc/conditionals.h"

#include "driver/run.h"
#include "preproc/option_directives.h"
#include "preproc/text.h"

namespace corvane {
namespace {

// The name a directive acts on: its second word, possibly empty.
std::string directiveName(const Run& run) { return wordOf(normalizeSpaces(run.lineText), 2); }

// The asterisks keep "AB" from matching "A"; an empty name matches "**".
bool isDefined(const Run& run, const std::string& name) {
    return containsIgnoringCase(run.conditionals.defineList, "*" + name + "*");
}

void handleDefine(Run& run) {
    run.conditionals.defineList += "*" + directiveName(run) + "*";
    commentOutLine(run);
}

// A level's flag comes from its own test alone, whatever the levels around it say.
void openLevel(Run& run, bool active) {
    run.conditionals.levelActive.push_back(active);
    commentOutLine(run);
}

// At level 0 this turns the whole program off until the next #ELSE.
void handleElse(Run& run) {
    std::vector<bool>& levels = run.conditionals.levelActive;
    levels.back() = !levels.back();
    commentOutLine(run);
}

// An #ENDIF with no block open leaves level 0 as it is.
void handleEndif(Run& run) {
    std::vector<bool>& levels = run.conditionals.levelActive;
    if (levels.size() > 1) levels.pop_back();
    commentOutLine(run);
}

}  // namespace

bool isLevelActive(const Run& run) { return run.conditionals.levelActive.back(); }

void applyConditionalDirectives(Run& run) {
    if (isLevelActive(run) && beginsWith(run.lineText, "#DEFINE")) handleDefine(run);
    if (beginsWith(run.lineText, "#IFDEF")) openLevel(run, isDefined(run, directiveName(run)));
    if (beginsWith(run.lineText, "#IFNDEF")) openLevel(run, !isDefined(run, directiveName(run)));
    if (beginsWith(run.lineText, "#ELSE")) handleElse(run);
    if (beginsWith(run.lineText, "#ENDIF")) handleEndif(run);
}

}  // namespace corvane
