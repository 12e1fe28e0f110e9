// corvane SOURCE HOSTFOLDER MODE, or corvane --help / --version
//
// Composes the platform of the run from its backends: the POSIX files and processes,
// and either the console alone (CORVANE_UI=console) or the windows and the desktop of
// the X display with the console behind them. Those come from the desktop library,
// which is loaded only when the run first needs a window or the desktop.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>

#include "driver/run_once.h"
#include "driver/usage.h"
#include "platform/console/console.h"
#include "platform/loaded/loaded_backends.h"
#include "platform/posix/posix.h"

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

// The run reports its own failures; what could still escape it (while a report is
// shown, or before the run exists) ends here with a line on standard error.
int main(int argc, char** argv) {
    corvane::keepLargeBlocksMapped();
    corvane::removeTemporariesOnSignals();
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (std::optional<std::string> answer = corvane::answerWithoutRunning(args, corvane::PathStyle::Posix)) {
            std::cout << *answer << std::flush;
            return std::cout ? 0 : 1;
        }
        return runWithPlatform(args);
    } catch (const std::exception& error) {
        std::cerr << "Corvane: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "Corvane: an unexpected failure ended the run\n";
    }
    return 1;
}
