// End-to-end tests of the desktop library: the binary itself needs none of the desktop's
// libraries, a run opens the library only when it wants a window or the desktop, finds
// it beside itself or in the install layout, and reports a missing one.
#include <gtest/gtest.h>

#include <sstream>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;

const fs::path corvaneBinary = CORVANE_BINARY;
const fs::path desktopLibrary = DESKTOP_LIBRARY;

const std::string kPioCheckReport =
    lf({"PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***",
        std::string(34, ' ') + "!!!!!!!  No errors !!!!!!"});

// A display name that Xlib refuses at once: the run has a display to ask for, and the
// backends fall back on the console when they ask.
const char kUnusableDisplay[] = ":unusable";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The NEEDED entries of an ELF file, as readelf lists them.
std::vector<std::string> neededLibraries(const fs::path& file, const fs::path& scratch) {
    RunResult listing = runProgram("/usr/bin/readelf", {"-d", file.string()}, {}, scratch, scratch);
    EXPECT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> needed;
    for (const std::string& line : linesOf(listing.out))
        if (std::size_t at = line.find("(NEEDED)"); at != std::string::npos) {
            std::size_t open = line.find('[', at), close = line.find(']', open);
            needed.push_back(line.substr(open + 1, close - open - 1));
        }
    return needed;
}

bool needsAnyOf(const std::vector<std::string>& needed, std::initializer_list<const char*> prefixes) {
    for (const std::string& library : needed)
        for (const char* prefix : prefixes)
            if (library.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(DesktopLibrary, OnlyTheLibraryNeedsTheDesktopLibraries) {
    Sandbox box;
    const auto desktop = {"libfltk", "libX11", "libXtst", "libXft", "libfontconfig"};
    std::vector<std::string> ofCorvane = neededLibraries(corvaneBinary, box.root / "scratch");
    EXPECT_FALSE(ofCorvane.empty());
    EXPECT_FALSE(needsAnyOf(ofCorvane, desktop)) << testing::PrintToString(ofCorvane);
    EXPECT_TRUE(needsAnyOf(neededLibraries(desktopLibrary, box.root / "scratch"), {"libfltk"}));
}

class DesktopLibraryRun : public ::testing::Test {
protected:
    Sandbox box;

    void SetUp() override {
        box.environment.erase("CORVANE_UI");
        box.environment["DISPLAY"] = kUnusableDisplay;
        writeBytes(box.src / "prog.bas", "print 1\r\n");
    }

    // Runs the binary at `binary` with the dynamic loader's log of the files it maps.
    RunResult runLogged(const fs::path& binary, const std::vector<std::string>& args) {
        std::map<std::string, std::string> environment = box.environment;
        environment["LD_DEBUG"] = "files";
        environment["LD_DEBUG_OUTPUT"] = (box.root / "loader" / "log").string();
        fs::create_directories(box.root / "loader");
        return runProgram(binary.string(), args, environment, box.root, box.root / "scratch");
    }
    RunResult runLogged(const fs::path& binary, const std::string& mode) {
        return runLogged(binary, {(box.src / "prog.bas").string(), box.host.string() + "/", mode});
    }

    // The loader's lines about the files that the run and its children mapped.
    std::string mappedFiles() {
        std::string mapped;
        for (const fs::directory_entry& log : fs::directory_iterator(box.root / "loader"))
            for (const std::string& line : linesOf(readBytes(log.path())))
                if (line.find("file=") != std::string::npos) mapped += line + "\n";
        return mapped;
    }

    // A copy of the binary alone in a folder of its own, with the library at `library`
    // relative to it when that is given.
    fs::path installedCopy(const std::string& folder, const std::string& library = {}) {
        fs::path binary = box.root / folder / "corvane";
        fs::create_directories(binary.parent_path());
        fs::copy_file(corvaneBinary, binary);
        if (!library.empty()) {
            fs::create_directories((binary.parent_path() / library).parent_path());
            fs::copy_file(desktopLibrary, binary.parent_path() / library);
        }
        return binary;
    }
};

struct NoWindowCase {
    const char* name;
    const char* ui;       // CORVANE_UI, unset when null
    const char* display;  // DISPLAY, unset when null
    const char* mode;
    std::string out;
};

std::ostream& operator<<(std::ostream& out, const NoWindowCase& c) { return out << c.name; }

class RunsWithoutWindows : public DesktopLibraryRun, public ::testing::WithParamInterface<NoWindowCase> {};

// A run that shows no window and sends no key leaves the library unopened.
TEST_P(RunsWithoutWindows, OpenNoLibrary) {
    const NoWindowCase& c = GetParam();
    box.environment.erase("CORVANE_UI");
    box.environment.erase("DISPLAY");
    if (c.ui != nullptr) box.environment["CORVANE_UI"] = c.ui;
    if (c.display != nullptr) box.environment["DISPLAY"] = c.display;
    RunResult outcome = runLogged(corvaneBinary, c.mode);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    std::string mapped = mappedFiles();
    ASSERT_NE(mapped.find("libc.so"), std::string::npos) << "no loader log";
    for (std::string library : {desktopLibrary.filename().string(), std::string("libX11")})
        EXPECT_EQ(mapped.find(library), std::string::npos) << mapped;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsWithoutWindows,
    ::testing::Values(NoWindowCase{"ConsoleChosen", "console", kUnusableDisplay, "PIOCHECK", kPioCheckReport},
                      NoWindowCase{"NoDisplayVariable", nullptr, nullptr, "PIOCHECK", kPioCheckReport},
                      NoWindowCase{"EmptyDisplayVariable", "gui", "", "PIOCHECK", kPioCheckReport},
                      NoWindowCase{"NothingToShow", nullptr, kUnusableDisplay, "Halyard", ""}),
    caseName);

// A window is wanted: the library is opened, beside the binary or in the install layout,
// and the report still reaches the console when the display cannot be opened.
TEST_F(DesktopLibraryRun, OpenedWhereverItLies) {
    for (const auto& [binary, library] : {std::pair{corvaneBinary, desktopLibrary},
                                          {installedCopy("usr/bin", "../lib/corvane/" + desktopLibrary.filename().string()),
                                           box.root / "usr/bin/../lib/corvane" / desktopLibrary.filename()}}) {
        fs::remove_all(box.root / "loader");
        RunResult outcome = runLogged(binary, "PIOCHECK");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, kPioCheckReport);
        EXPECT_NE(mappedFiles().find("file=" + library.string() + " [0];  dynamically loaded by"), std::string::npos)
            << mappedFiles();
    }
}

struct MissingCase {
    const char* name;
    const char* source;
    const char* mode;
};

std::ostream& operator<<(std::ostream& out, const MissingCase& c) { return out << c.name; }

class MissingLibrary : public DesktopLibraryRun, public ::testing::WithParamInterface<MissingCase> {};

// The first call that needs the library stops the run with a report naming it and the
// loader's reason; the report itself then goes to the console.
TEST_P(MissingLibrary, StopsTheRunWithAReport) {
    writeBytes(box.src / "prog.bas", GetParam().source);
    fs::path binary = installedCopy("alone");
    RunResult outcome = runLogged(binary, GetParam().mode);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    std::string path = (binary.parent_path() / desktopLibrary.filename()).string();
    std::vector<std::string> lines = linesOf(outcome.err);
    ASSERT_GT(lines.size(), 4u) << outcome.err;
    EXPECT_EQ(lines[3], "The desktop library " + path + " cannot be loaded");
    EXPECT_NE(lines[4].find("No such file or directory"), std::string::npos) << lines[4];
    EXPECT_EQ(outcome.err, fatalConsoleText({lines[3], lines[4]}));
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingLibrary,
                         ::testing::Values(MissingCase{"PioCheckWindow", "print 1\r\n", "PIOCHECK"},
                                           MissingCase{"InterpreterWindow", "'target winbasic\\\r\nprint 1\r\n", "Tiller"}),
                         caseName);

// A fatal report whose own window is the first to want the library reaches the console
// with its own message: the missing library does not stop the run a second time.
TEST_F(DesktopLibraryRun, FatalReportWithoutTheLibraryUsesConsole) {
    RunResult outcome = runLogged(installedCopy("alone"), std::vector<std::string>{"only one"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, fatalConsoleText({"Corvane expects 3 Parameters to be passed",
                                             "Check the setup of the Action Menu in Halyard is correct.",
                                             "1 is passed", "1st is only one", "2nd is ", "3rd is "}) +
                               "Try 'corvane --help'.\n");
}

}  // namespace
