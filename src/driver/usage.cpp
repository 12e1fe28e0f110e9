#include "driver/usage.h"

#include "core/version.h"

namespace corvane {
namespace {

constexpr const char* usageText = R"(Usage: corvane SOURCE HOSTFOLDER MODE
       corvane --help | --version

Processes the MMBasic program SOURCE (its # directives and comments, and the PIO
programs between #PIOSTART and #PIOEND), writes the result beside it with _x before
the extension (blink.bas gives blink_x.bas) and hands it on as MODE says:
  Tiller     writes the line map and starts HOSTFOLDER/Tiller with the output, or
             types the program into a "WinBasic" window when the 'target line names
             winbasic\
  Halyard    starts the host editor HOSTFOLDER/Halyard with the output
  PIOCHECK   shows the PIO check report
HOSTFOLDER is the host editor's program folder. The mode is written exactly so. A
started program gets the output path as its one argument, runs in HOSTFOLDER and is
not waited for.

Files:
  the data folder  HOSTFOLDER/DATA/ when HOSTFOLDER/portable.inf exists, else
                   $XDG_DATA_HOME/Halyard5/ or ~/.local/share/Halyard5/; it must
                   exist. It gets lineno.txt (the line map, Tiller mode),
                   PasmErrors.txt (the PIO check report) and Corvane.txt (the
                   debug log, after #DEBUG).
  current folder   z_NAME.cfg and z_NAME.bas of an array block (made by the
                   Gridwright beside corvane, else the one on PATH) and NAME.lib
                   of #LIBRARYLOAD NAME.

Environment:
  CORVANE_UI=console  reports on the console: the check report and the debug log
                      on standard output; fatal errors, and every PIO error as
                      FILE:LINE: error: MESSAGE, on standard error
  CORVANE_UI=gui      reports in windows
  Unset, windows are used when an X display can be opened, else the console.

Exit status:
  0  the run completed
  1  a fatal error ended the run
  2  the run completed, but PIO lines were reported in error

Options:
  -h, --help     show this help and exit
  -V, --version  show the version and exit

The manual page corvane(1) tells more.
)";

}  // namespace

std::optional<std::string> answerWithoutRunning(const std::vector<std::string>& args) {
    if (args.size() != 1) return std::nullopt;
    if (args[0] == "--help" || args[0] == "-h") return usageText;
    if (args[0] == "--version" || args[0] == "-V") return std::string("Corvane version ") + versionText + "\n";
    return std::nullopt;
}

}  // namespace corvane
