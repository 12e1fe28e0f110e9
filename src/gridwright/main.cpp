// Gridwright -cfgin CONFIG -progout PROGRAM, or Gridwright --help / --version
//
// Reads the array configuration CONFIG and writes the MMBasic CSub holding its data to
// PROGRAM. On any failure it writes one line to standard error, exits with status 1 and
// leaves PROGRAM as it was: the program is built in memory and moved into place whole.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/version.h"
#include "gridwright/gridwright.h"
#include "platform/platform.h"

#ifdef _WIN32
#include "backends/win32/win32_files.h"
#include "backends/win32/win32_text.h"
#else
#include "backends/posix/posix.h"
#endif

namespace {

struct Arguments {
    std::string configPath;
    std::string programPath;
};

// Both options, each with its file name, in either order, and nothing else.
std::optional<Arguments> readArguments(const std::vector<std::string>& args) {
    Arguments arguments;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return std::nullopt;
        const std::string& option = args[i];
        if (option == "-cfgin") arguments.configPath = args[i + 1];
        else if (option == "-progout") arguments.programPath = args[i + 1];
        else return std::nullopt;
    }
    if (arguments.configPath.empty() || arguments.programPath.empty()) return std::nullopt;
    return arguments;
}

int fail(const std::string& message) {
    std::cerr << "Gridwright: " << message << "\n";
    return 1;
}

constexpr const char* usage = "usage: Gridwright -cfgin CONFIG -progout PROGRAM";

// --help and --version (or -h and -V) as the one argument answer on standard output.
std::optional<std::string> answerWithoutRunning(const std::vector<std::string>& args) {
    if (args.size() != 1) return std::nullopt;
    const std::string& option = args[0];
    if (option == "--help" || option == "-h")
        return std::string("Gridwright: ") + usage +
               "\nWrites the MMBasic CSub holding the array of the configuration CONFIG to PROGRAM.\n";
    if (option == "--version" || option == "-V") return std::string("Gridwright (Corvane version ") +
                                                          corvane::versionText + ")\n";
    return std::nullopt;
}

// The configuration is read whole, and only from a regular file; the program is written
// into a temporary beside it and moved into place, so that a failed write leaves no
// partial file.
int runGridwright(corvane::FileSystem& files, const std::vector<std::string>& args) {
    if (std::optional<std::string> answer = answerWithoutRunning(args)) {
        std::cout << *answer << std::flush;
        return std::cout ? 0 : 1;
    }
    std::optional<Arguments> arguments = readArguments(args);
    if (!arguments) return fail(usage);
    corvane::FileContent configuration = files.readFile(arguments->configPath);
    if (!configuration.read) return fail("cannot read configuration " + arguments->configPath);
    corvane::gridwright::Conversion conversion = corvane::gridwright::convertConfiguration(configuration.bytes);
    if (!conversion.error.empty()) return fail(arguments->configPath + ": " + conversion.error);
    if (files.replaceFile(arguments->programPath, conversion.program))
        return fail("cannot write " + arguments->programPath);
    return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    corvane::useBinaryStandardStreams();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(corvane::narrowed(argv[i]));
    corvane::Win32FileSystem files;
    return runGridwright(files, args);
}
#else
int main(int argc, char** argv) {
    corvane::PosixFileSystem files;
    return runGridwright(files, std::vector<std::string>(argv + 1, argv + argc));
}
#endif
