// corvane SOURCE HOSTFOLDER MODE
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "driver/run_once.h"
#include "platform/console.h"
#include "platform/fltk_ui.h"
#include "platform/posix.h"
#include "platform/x11_desktop.h"

int main(int argc, char** argv) {
    using namespace corvane;
    PosixFileSystem files;
    PosixProcesses processes;
    ConsoleUserInterface console(std::cout, std::cerr);
    std::vector<std::string> args(argv + 1, argv + argc);

    const char* choice = std::getenv("CORVANE_UI");
    if (choice != nullptr && std::string_view(choice) == "console") {
        ConsoleDesktop desktop;
        Platform platform{files, processes, console, desktop};
        return runOnce(platform, args);
    }
    // Windows and the desktop of the X display; both open it only when the run first
    // needs it, and whatever cannot be shown there is rendered on the console.
    FltkUserInterface ui(console);
    X11Desktop desktop;
    Platform platform{files, processes, ui, desktop};
    return runOnce(platform, args);
}
