// The 'target line and the ESP and PI platform directives.
#pragma once

namespace corvane {

struct Run;

void handleTargetLine(Run& run);
// #ESP_KEEPCOMMENTS, #ESP_CLIPBOARD, #PI_CLIPBOARD, #PI_AUTORUN, #PI_AUTOSAVE.
void applyPlatformDirectives(Run& run);

}  // namespace corvane
