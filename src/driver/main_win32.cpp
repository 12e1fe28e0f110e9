// corvane.exe SOURCE HOSTFOLDER MODE, or corvane.exe --help / --version
//
// Composes the platform of the run on Windows: the Win32 files and processes, and
// either the console alone (CORVANE_UI=console) or the Win32 windows and desktop with
// the console behind them. The arguments arrive in UTF-16 and go on in UTF-8; the
// console gets the same bytes as on Linux, its lines ended by "\n". The command line is
// split as the host editor writes it: quotes group, and a folder may end in "\".
#include <windows.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "backends/console/console.h"
#include "backends/win32/win32_desktop.h"
#include "backends/win32/win32_files.h"
#include "backends/win32/win32_text.h"
#include "backends/win32/win32_ui.h"
#include "driver/run_once.h"
#include "driver/usage.h"

namespace {

int runWithPlatform(const std::vector<std::string>& args) {
    using namespace corvane;
    Win32FileSystem files;
    Win32Processes processes;
    ConsoleUserInterface console(std::cout, std::cerr);
    const std::optional<std::string> choice = files.environment("CORVANE_UI");
    if (choice == "console") {
        ConsoleDesktop desktop;
        Platform platform{files, processes, console, console, desktop};
        return runOnce(platform, args);
    }
    Win32UserInterface ui;
    Win32Desktop desktop;
    Platform platform{files, processes, ui, console, desktop};
    return runOnce(platform, args);
}

// A real console shows the UTF-8 of the reports as such while the run writes to it; the
// console's code page belongs to the whole console, so it is given back at the end.
class Utf8Console {
public:
    Utf8Console() : before_(GetConsoleOutputCP()) {
        if (before_ != 0) SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (before_ != 0) SetConsoleOutputCP(before_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT before_;  // 0 without a console
};

}  // namespace

int wmain() {
    corvane::useBinaryStandardStreams();
    Utf8Console console;
    corvane::removeTemporariesOnConsoleEvents();
    std::vector<std::string> args;
    for (const std::wstring& arg : corvane::commandLineArguments(GetCommandLineW()))
        args.push_back(corvane::narrowed(arg));
    return corvane::answerOrRun(args, corvane::PathStyle::Windows, runWithPlatform);
}
