/*
 * Answers a lone help or version option with text and passes other argument lists to the run
 * function it is given. The usage is one template with keys in braces, which a table of phrases
 * turns into the wording of the path style. answerOrRun asks for an answer first, calls the run
 * only when there is none, and turns an exception from either into a line on standard error and
 * status 1.
 */
#include "driver/usage.h"

#include <exception>
#include <iostream>
#include <string_view>

#include "core/version.h"

namespace corvane {
namespace {

// A key in braces needs an entry in usageWords; one without an entry would be printed as it
// stands.
constexpr const char* usageText = R"(Usage: corvane SOURCE HOSTFOLDER MODE
       corvane --help | --version

Processes the MMBasic program SOURCE (its # directives and comments, and the PIO
programs between #PIOSTART and #PIOEND), writes the result beside it with _x before
the extension (blink.bas gives blink_x.bas) and hands it on as MODE says:
  Tiller     writes the line map and starts HOSTFOLDER{/}Tiller{.exe} with the output, or
             types the program into a "WinBasic" window when the 'target line names
             winbasic\
  Halyard    starts the host editor HOSTFOLDER{/}Halyard{.exe} with the output
  PIOCHECK   shows the PIO check report
HOSTFOLDER is the host editor's program folder. The mode is written exactly so. A
started program gets the output path as its one argument, runs in HOSTFOLDER and is
not waited for.

Files:
  the data folder  HOSTFOLDER{/}DATA{/} when HOSTFOLDER{/}portable.inf exists, else
                   {users data folder}; it must
                   exist. It gets lineno.txt (the line map, Tiller mode),
                   PasmErrors.txt (the PIO check report) and Corvane.txt (the
                   debug log, after #DEBUG).
  current folder   z_NAME.cfg and z_NAME.bas of an array block (made by the
                   Gridwright{.exe} beside corvane, else the one on PATH) and NAME.lib
                   of #LIBRARYLOAD NAME.

Environment:
  CORVANE_UI=console  reports on the console: the check report and the debug log
                      on standard output; fatal errors, and every PIO error as
                      FILE:LINE: error: MESSAGE, on standard error
  CORVANE_UI=gui      reports in windows
  Unset, windows are used {when windows}, else the console.

Exit status:
  0  the run completed
  1  a fatal error ended the run
  2  the run completed, but PIO lines were reported in error

Options:
  -h, --help     show this help and exit
  -V, --version  show the version and exit

{more}
)";

// The phrases of the usage that name the system's paths and programs.
struct UsageWords {
    std::string_view key, posix, windows;
};
// No phrase may contain its own key: usageFor searches again from the start of the text it has
// just put in, so such a key would be replaced forever.
constexpr UsageWords usageWords[] = {
    {"{/}", "/", "\\"},
    {"{.exe}", "", ".exe"},
    {"{users data folder}", "$XDG_DATA_HOME/Halyard5/ or ~/.local/share/Halyard5/",
     "%USERPROFILE%\\AppData\\Local\\Halyard5\\"},
    {"{when windows}", "when an X display can be opened", "when a window can be made"},
    {"{more}", "The manual page corvane(1) tells more.", "The README tells more."},
};

// Works on a copy of the template, one key at a time: "HOSTFOLDER{/}Tiller{.exe}" becomes
// "HOSTFOLDER/Tiller" in the posix style and "HOSTFOLDER\Tiller.exe" in the Windows style.
std::string usageFor(PathStyle style) {
    std::string text = usageText;
    for (const UsageWords& words : usageWords)
        for (std::size_t at = text.find(words.key); at != std::string::npos; at = text.find(words.key, at))
            text.replace(at, words.key.size(), style == PathStyle::Windows ? words.windows : words.posix);
    return text;
}

}  // namespace

std::optional<std::string> answerWithoutRunning(const std::vector<std::string>& args, PathStyle style) {
    // An option counts only when it stands alone; "--help" with a second argument is left to the
    // run.
    if (args.size() != 1) return std::nullopt;
    if (args[0] == "--help" || args[0] == "-h") return usageFor(style);
    if (args[0] == "--version" || args[0] == "-V") return std::string("Corvane version ") + versionText + "\n";
    return std::nullopt;
}

int answerOrRun(const std::vector<std::string>& args, PathStyle style, int (*run)(const std::vector<std::string>&)) {
    try {
        if (std::optional<std::string> answer = answerWithoutRunning(args, style)) {
            // The flush comes before the stream is tested, so that output which cannot be written
            // gives status 1.
            std::cout << *answer << std::flush;
            return std::cout ? 0 : 1;
        }
        return run(args);
    } catch (const std::exception& error) {
        std::cerr << "Corvane: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "Corvane: an unexpected failure ended the run\n";
    }
    // Reached only from the two handlers; the paths without an exception have returned above.
    return 1;
}

}  // namespace corvane
