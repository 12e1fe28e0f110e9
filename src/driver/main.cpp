// corvane SOURCE HOSTFOLDER MODE, or corvane --help / --version
//
// Composes the platform of the run from its backends: the POSIX files and processes,
// and either the console alone (CORVANE_UI=console) or the windows and the desktop of
// the X display with the console behind them. Those come from the desktop library,
// which is loaded only when the run first needs a window or the desktop.
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "backends/console/console.h"
#include "backends/loaded/loaded_backends.h"
#include "backends/posix/posix.h"
#include "driver/run_once.h"
#include "driver/usage.h"

namespace {

int runWithPlatform(const std::vector<std::string>& args) {
    using namespace corvane;
    const std::string programFolder = runningProgramFolder();
    PosixFileSystem files;
    PosixProcesses processes(programFolder);
    ConsoleUserInterface console(std::cout, std::cerr);
    const char* choice = std::getenv("CORVANE_UI");
    if (choice != nullptr && std::string_view(choice) == "console") {
        ConsoleDesktop desktop;
        Platform platform{files, processes, console, console, desktop};
        return runOnce(platform, args);
    }
    // Both open the X display only when the run first needs it.
    DesktopLibrary library;
    library.folder = programFolder;
    LoadedUserInterface ui(library);
    LoadedDesktop desktop(library);
    Platform platform{files, processes, ui, console, desktop};
    return runOnce(platform, args);
}

}  // namespace

int main(int argc, char** argv) {
    corvane::keepLargeBlocksMapped();
    corvane::removeTemporariesOnSignals();
    return corvane::answerOrRun(std::vector<std::string>(argv + 1, argv + argc), corvane::PathStyle::Posix,
                                runWithPlatform);
}
