// The run mode and every path a run derives from its parameters.
#pragma once

#include <optional>
#include <string>

#include "core/run_state.h"
#include "platform/platform.h"

namespace corvane {

struct Run;

// Exact, case-sensitive comparison with "Tiller", "Halyard" and "PIOCHECK".
std::optional<RunMode> parseRunMode(const std::string& text);

// "." + the extension of the last path component, or empty when it has none.
std::string sourceExtensionOf(PathStyle style, const std::string& sourcePath);
// The source path with "_x" before its extension.
std::string outputPathFor(const std::string& sourcePath, const std::string& sourceExtension);
// The leftmost match of "\w*.bas$" in upper case without its last four characters.
std::string programNameOf(const std::string& sourcePath);

// Fills sourceExtension, outputPath, programName, sourceFolder, dataFolder and
// startFolder from sourcePath and hostFolder.
void resolveRunPaths(Run& run);

}  // namespace corvane
