#include "preproc/target.h"

#include "preproc/run.h"
#include "preproc/line_loop.h"
#include "core/text.h"

namespace corvane {
namespace {

void handleEspKeepComments(Run& run) {
    if (beginsWith(run.lineText, "#ESP_KEEPCOMMENTS")) run.lineText = ";" + run.lineText + "\r\n";
}

// The first #ESP_CLIPBOARD starts the output over at once, and this line goes on into
// it with its own number; then the loop reads the whole source again, with the leading
// spaces of every line dropped.
void handleEspClipboard(Run& run) {
    if (!beginsWith(run.lineText, "#ESP_CLIPBOARD")) return;
    run.lineText = ";" + run.lineText + "\r\n";
    if (run.directives.espMode) return;
    run.directives.espMode = true;
    restartReading(run);
}

void handlePiDirective(Run& run) {
    for (const char* key : {"#PI_CLIPBOARD", "#PI_AUTORUN", "#PI_AUTOSAVE"})
        if (beginsWith(run.lineText, key)) run.lineText = "'" + run.lineText;
}

}  // namespace

void handleTargetLine(Run& run) {
    std::string_view t = withoutLeadingSpaces(run.lineText);  // a view: most lines are no 'target line
    if (!containsIgnoringCase(t, "'target ") || containsIgnoringCase(t, "''target ")) return;
    DirectiveOptions& options = run.directives;
    if (containsIgnoringCase(t, " winbasic\\")) options.winBasic = true;
    if (containsIgnoringCase(t, " autorun")) options.autoRun = true;
    run.lineText = std::string(t) + "\r\n";
    options.targetLine = run.lineText;
    options.targetLinePending = true;
    options.targetFound = true;
}

void applyPlatformDirectives(Run& run) {
    handleEspKeepComments(run);
    handleEspClipboard(run);
    handlePiDirective(run);
}

}  // namespace corvane
