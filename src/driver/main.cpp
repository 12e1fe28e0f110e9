// corvane SOURCE HOSTFOLDER MODE
#include <iostream>

#include "driver/run_once.h"
#include "platform/console.h"
#include "platform/posix.h"

int main(int argc, char** argv) {
    using namespace corvane;
    PosixFileSystem files;
    PosixProcesses processes;
    ConsoleUserInterface ui(std::cout, std::cerr);
    ConsoleDesktop desktop;
    Platform platform{files, processes, ui, desktop};
    return runOnce(platform, std::vector<std::string>(argv + 1, argv + argc));
}
