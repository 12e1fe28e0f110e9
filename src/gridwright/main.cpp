// Gridwright -cfgin CONFIG -progout PROGRAM, or Gridwright --help / --version
//
// Reads the array configuration CONFIG and writes the MMBasic CSub holding its data to
// PROGRAM. On any failure it writes one line to standard error, exits with status 1 and
// leaves PROGRAM as it was: the program is built in memory and moved into place whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "core/version.h"
#include "gridwright/gridwright.h"

namespace {

namespace fs = std::filesystem;

struct Arguments {
    std::string configPath;
    std::string programPath;
};

// Both options, each with its file name, in either order, and nothing else.
std::optional<Arguments> readArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return std::nullopt;
        std::string option = argv[i];
        if (option == "-cfgin") arguments.configPath = argv[i + 1];
        else if (option == "-progout") arguments.programPath = argv[i + 1];
        else return std::nullopt;
    }
    if (arguments.configPath.empty() || arguments.programPath.empty()) return std::nullopt;
    return arguments;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return std::nullopt;
    return bytes.str();
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Writes into a temporary of a new name beside the target and renames it, so that a
// failed write leaves no partial file. The temporary is created exclusively: a name
// planted in a shared folder (a link to another file) is never written through.
bool writeWholeFile(const std::string& path, const std::string& bytes) {
    const std::size_t slash = path.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                            ".gridwright-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    mode_t mask = ::umask(0);
    ::umask(mask);
    bool written = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, bytes);
    if (::close(fd) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

int fail(const std::string& message) {
    std::cerr << "Gridwright: " << message << "\n";
    return 1;
}

constexpr const char* usage = "usage: Gridwright -cfgin CONFIG -progout PROGRAM";

// --help and --version (or -h and -V) as the one argument answer on standard output.
std::optional<std::string> answerWithoutRunning(int argc, char** argv) {
    if (argc != 2) return std::nullopt;
    const std::string option = argv[1];
    if (option == "--help" || option == "-h")
        return std::string("Gridwright: ") + usage +
               "\nWrites the MMBasic CSub holding the array of the configuration CONFIG to PROGRAM.\n";
    if (option == "--version" || option == "-V") return std::string("Gridwright (Corvane version ") +
                                                          corvane::versionText + ")\n";
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<std::string> answer = answerWithoutRunning(argc, argv)) {
        std::cout << *answer << std::flush;
        return std::cout ? 0 : 1;
    }
    std::optional<Arguments> arguments = readArguments(argc, argv);
    if (!arguments) return fail(usage);
    std::optional<std::string> configuration = readWholeFile(arguments->configPath);
    if (!configuration) return fail("cannot read configuration " + arguments->configPath);
    corvane::gridwright::Conversion conversion = corvane::gridwright::convertConfiguration(*configuration);
    if (!conversion.error.empty()) return fail(arguments->configPath + ": " + conversion.error);
    if (!writeWholeFile(arguments->programPath, conversion.program))
        return fail("cannot write " + arguments->programPath);
    return 0;
}
