#include "preproc/conditionals.h"

#include <algorithm>

#include "preproc/run.h"
#include "preproc/option_directives.h"
#include "core/text.h"

namespace corvane {
namespace {

// The name a directive acts on: its second word, possibly empty.
std::string directiveName(const Run& run) { return wordOf(normalizeSpaces(run.lineText), 2); }

// The asterisks keep "AB" from matching "A"; an empty name matches "**". A name without
// asterisks can only match between two neighbouring asterisks of the list, so the set of
// those pieces answers it without a search through the list, which grows with the
// program.
bool isDefined(const Run& run, const std::string& name) {
    const ConditionalState& state = run.conditionals;
    if (!name.empty() && name.find('*') == std::string::npos) return state.definedPieces.contains(toLowerAscii(name));
    return containsIgnoringCase(state.defineList, "*" + name + "*");
}

void handleDefine(Run& run) {
    ConditionalState& state = run.conditionals;
    const std::string name = directiveName(run);
    state.defineList += "*" + name + "*";
    for (std::size_t start = 0, end; start <= name.size(); start = end + 1) {
        end = std::min(name.find('*', start), name.size());
        state.definedPieces.insert(toLowerAscii(std::string_view(name).substr(start, end - start)));
    }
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

void startConditionalReading(Run& run) { run.conditionals.levelActive.assign(1, true); }

void applyConditionalDirectives(Run& run) {
    if (isLevelActive(run) && beginsWith(run.lineText, "#DEFINE")) handleDefine(run);
    if (beginsWith(run.lineText, "#IFDEF")) openLevel(run, isDefined(run, directiveName(run)));
    if (beginsWith(run.lineText, "#IFNDEF")) openLevel(run, !isDefined(run, directiveName(run)));
    if (beginsWith(run.lineText, "#ELSE")) handleElse(run);
    if (beginsWith(run.lineText, "#ENDIF")) handleEndif(run);
}

}  // namespace corvane
