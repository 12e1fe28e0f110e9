// End-to-end tests of the corvane binary for the run skeleton: parameters, paths, working
// files, the line loop with the option and target directives, the output writer and
// delivery. Every test runs the real binary in a fresh sandbox (sandbox.h) and compares
// the files it writes, its console texts, its exit status and the programs it started,
// byte for byte.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <set>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;
using namespace std::chrono_literals;


const std::string kVersionLine = "Corvane version 5.12 - 19 Jan 2023";


const std::string kPioCheckReport =
    lf({"PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***",
        std::string(34, ' ') + "!!!!!!!  No errors !!!!!!"});

const std::string kNoWindow = "Information: WinBasic window not found. Please open WinBasic and retry.\n";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Case tables print as their names in failure messages.
template <typename Case>
    requires requires(const Case& c) { std::string(c.name); }
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class E2e : public ::testing::Test {
protected:
    Sandbox box;
    fs::path root = box.root, host = box.host, data = box.host / "DATA", src = box.src, home = box.root / "home";

    void SetUp() override {
        box.environment["E2E_RECORD"] = (root / "started.txt").string();
        standIn("Tiller");
        standIn("Halyard");
    }

    std::string hostArg() const { return host.string() + "/"; }
    std::string dataArg() const { return data.string() + "/"; }

    // {root} and {host} in table texts stand for this test's folders.
    std::string expand(const std::string& text) const {
        return replaceAll(replaceAll(text, "{host}", hostArg()), "{root}", root.string());
    }

    // A stand-in target program of exactly `size` bytes that appends its name, argument
    // count, first argument and working folder to the record file ($E2E_RECORD, short
    // enough for a 99-byte script), then runs `extra`.
    void standIn(const std::string& name, std::size_t size = 160, const std::string& extra = "") {
        std::string script = "#!/bin/sh\nprintf '%s|%s|%s|%s\\n' " + name +
                             " \"$#\" \"$1\" \"$(pwd)\" >>\"$E2E_RECORD\"\n" + extra;
        ASSERT_LE(script.size() + 2, size);
        script += "#" + std::string(size - script.size() - 2, '-') + "\n";
        fs::remove_all(host / name);
        writeBytes(host / name, script);
        fs::permissions(host / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }

    std::string source(const std::string& name, const std::string& bytes) const {
        writeBytes(src / name, bytes);
        return (src / name).string();
    }

    RunResult run(const std::vector<std::string>& args) { return box.runArgs(args); }

    // The run's writes beyond `bytes` fail (EFBIG); the limit is inherited by the binary.
    RunResult runWithFileSizeLimit(const std::vector<std::string>& args, rlim_t bytes) {
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited{bytes, old.rlim_max};
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limited);
        RunResult result = run(args);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        return result;
    }

    std::vector<std::string> started(std::chrono::milliseconds wait = 5000ms) { return linesOf(box.started(wait)); }
    bool nothingStarted() { return started(300ms).empty(); }

    // The record line of a stand-in started with `output` as its one argument, running in
    // the host folder.
    std::string startLine(const std::string& program, const std::string& output) const {
        return program + "|1|" + output + "|" + fs::canonical(host).string();
    }
};

// ---------------------------------------------------------------------------------------
// Parameters

struct ParameterCase {
    const char* name;
    std::vector<std::string> args;  // {src} and {host} are replaced
    std::vector<std::string> message;
    std::string hint = {};  // what the console adds after the report
};

class ParameterErrors : public E2e, public ::testing::WithParamInterface<ParameterCase> {};

// A wrong parameter set is reported before anything is looked at or written: the old
// working files stay, no output appears, nothing is started.
TEST_P(ParameterErrors, ReportExactTextAndWriteNothing) {
    std::string path = source("prog.bas", crlf({"'target COM3", "PRINT 1"}));
    writeBytes(data / "lineno.txt", entries({7}));
    writeBytes(data / "PasmErrors.txt", "old\r\n");
    std::vector<std::string> args, message;
    auto fill = [&](const std::string& text) { return replaceAll(expand(text), "{src}", path); };
    for (const std::string& arg : GetParam().args) args.push_back(fill(arg));
    for (const std::string& line : GetParam().message) message.push_back(fill(line));

    RunResult outcome = run(args);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, fatalConsoleText(message) + fill(GetParam().hint));
    EXPECT_EQ(listing(src), std::set<std::string>{"prog.bas"});
    EXPECT_EQ(listing(data), (std::set<std::string>{"PasmErrors.txt", "lineno.txt"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({7}));
    EXPECT_EQ(readBytes(data / "PasmErrors.txt"), "old\r\n");
    EXPECT_TRUE(nothingStarted());
}

const char kCountLine[] = "Corvane expects 3 Parameters to be passed";
const char kModeLine[] = "Corvane expects 3rd Parameters to be one of Tiller , Halyard or PIOCHECK ";
const char kSetupLine[] = "Check the setup of the Action Menu in Halyard is correct.";
const char kHelpHint[] = "Try 'corvane --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterErrors,
    ::testing::Values(
        ParameterCase{"NoArguments", {}, {kCountLine, kSetupLine, "0 is passed", "1st is ", "2nd is ", "3rd is "},
                      kHelpHint},
        ParameterCase{"TwoArguments",
                      {"{src}", "{host}"},
                      {kCountLine, kSetupLine, "2 is passed", "1st is {src}", "2nd is {host}", "3rd is "},
                      kHelpHint},
        ParameterCase{"FourArgumentsShowOnlyThree",
                      {"{src}", "{host}", "Tiller", "extra"},
                      {kCountLine, kSetupLine, "4 is passed", "1st is {src}", "2nd is {host}", "3rd is Tiller"},
                      kHelpHint},
        ParameterCase{"QuotesDroppedInReport",
                      {"\"{src}\"", "{host}\""},
                      {kCountLine, kSetupLine, "2 is passed", "1st is {src}", "2nd is {host}", "3rd is "},
                      kHelpHint},
        ParameterCase{"LowerCaseMode",
                      {"{src}", "{host}", "tiller"},
                      {kModeLine, kSetupLine, "3 is passed", "1st is {src}", "2nd is {host}", "3rd is tiller"},
                      "The modes are written exactly Tiller, Halyard or PIOCHECK, not tiller.\n"},
        ParameterCase{"ModeWithTrailingSpace",
                      {"{src}", "{host}", "Tiller "},
                      {kModeLine, kSetupLine, "3 is passed", "1st is {src}", "2nd is {host}", "3rd is Tiller "}},
        ParameterCase{"MixedCasePioCheck",
                      {"{src}", "{host}", "PIOCheck"},
                      {kModeLine, kSetupLine, "3 is passed", "1st is {src}", "2nd is {host}", "3rd is PIOCheck"},
                      "The modes are written exactly Tiller, Halyard or PIOCHECK, not PIOCheck.\n"},
        ParameterCase{"EmptyMode",
                      {"{src}", "{host}", ""},
                      {kModeLine, kSetupLine, "3 is passed", "1st is {src}", "2nd is {host}", "3rd is "}},
        ParameterCase{"HelpWithMore", {"--help", "more"},
                      {kCountLine, kSetupLine, "2 is passed", "1st is --help", "2nd is more", "3rd is "}, kHelpHint},
        ParameterCase{"OptionNotKnown", {"--usage"},
                      {kCountLine, kSetupLine, "1 is passed", "1st is --usage", "2nd is ", "3rd is "}, kHelpHint},
        // A mistyped host folder is named as the parameter it is, before its data folder is
        // looked for or any file is written.
        ParameterCase{"HostFolderThatIsNoFolder",
                      {"{src}", "{host}NoSuchHost/", "Tiller"},
                      {"The host folder passed as the HOSTFOLDER parameter is not a folder",
                       "Folder Not FOUND :{host}NoSuchHost/", kSetupLine, "3 is passed", "1st is {src}",
                       "2nd is {host}NoSuchHost/", "3rd is Tiller"}}),
    caseName);

// --help and --version, alone, answer on standard output with status 0 and look at no file.
TEST_F(E2e, HelpAndVersionAnswerOnStandardOutput) {
    const std::pair<const char*, const char*> cases[] = {
        {"--help", "Usage: corvane SOURCE HOSTFOLDER MODE\n"},
        {"-h", "Usage: corvane SOURCE HOSTFOLDER MODE\n"},
        {"--version", "Corvane version 5.12 - 19 Jan 2023\n"},
        {"-V", "Corvane version 5.12 - 19 Jan 2023\n"},
    };
    for (const auto& [option, start] : cases) {
        RunResult outcome = run({option});
        EXPECT_EQ(outcome.status, 0) << option;
        EXPECT_TRUE(outcome.out.starts_with(start)) << option << outcome.out;
        EXPECT_EQ(outcome.err, "") << option;
        EXPECT_TRUE(listing(data).empty()) << option;
    }
    const std::string usage = run({"--help"}).out;
    for (const char* topic : {"Tiller", "Halyard", "PIOCHECK", "CORVANE_UI", "Exit status", "lineno.txt",
                              "PasmErrors.txt", "z_NAME.cfg"})
        EXPECT_NE(usage.find(topic), std::string::npos) << topic;
}

// Without a display the fatal report cannot open its window; it still reaches the
// console and ends the run with status 1, whatever the interface asked for.
TEST_F(E2e, FatalReportWithoutDisplayUsesConsole) {
    box.environment.erase("DISPLAY");
    for (const char* ui : {"gui", ""}) {
        box.environment.erase("CORVANE_UI");
        if (*ui) box.environment["CORVANE_UI"] = ui;
        RunResult outcome = run({"only one"});
        EXPECT_EQ(outcome.status, 1) << ui;
        EXPECT_EQ(outcome.out, "") << ui;
        EXPECT_EQ(outcome.err, fatalConsoleText({kCountLine, kSetupLine, "1 is passed", "1st is only one", "2nd is ",
                                                 "3rd is "}) +
                                   kHelpHint)
            << ui;
    }
}

// Double quotes inside arguments are dropped before they are used, so a quoted path and
// a quoted mode still work.
TEST_F(E2e, QuotesInsideArgumentsAreDropped) {
    std::string path = source("prog.bas", crlf({"PRINT 1"}));
    RunResult outcome = run({"\"" + path + "\"", hostArg(), "\"Halyard\""});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(src / "prog_x.bas"), crlf({"PRINT 1"}));
    EXPECT_EQ(started(), std::vector<std::string>{startLine("Halyard", (src / "prog_x.bas").string())});
}

// ---------------------------------------------------------------------------------------
// Paths

struct PathCase {
    const char* name;
    const char* sourceName;  // relative to the source folder
    const char* outputName;
};

class OutputPaths : public E2e, public ::testing::WithParamInterface<PathCase> {};

// The output goes beside the source with "_x" before the extension, and the started
// program gets exactly that path.
TEST_P(OutputPaths, OutputBesideSource) {
    fs::path input = src / GetParam().sourceName;
    fs::create_directories(input.parent_path());
    writeBytes(input, crlf({"PRINT 1"}));
    fs::path output = src / GetParam().outputName;

    RunResult outcome = run({input.string(), hostArg(), "Halyard"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(output), crlf({"PRINT 1"}));
    EXPECT_EQ(listing(input.parent_path()), (std::set<std::string>{input.filename(), output.filename()}));
    EXPECT_EQ(started(), std::vector<std::string>{startLine("Halyard", output.string())});
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputPaths,
                         ::testing::Values(PathCase{"Underscore", "my_prog.bas", "my_prog_x.bas"},
                                           PathCase{"Space", "my prog.bas", "my prog_x.bas"},
                                           PathCase{"OtherExtension", "prog.txt", "prog_x.txt"},
                                           PathCase{"MixedCaseExtension", "Prog.Bas", "Prog_x.Bas"},
                                           PathCase{"UpperCase", "PROG.BAS", "PROG_x.BAS"},
                                           PathCase{"TwoDots", "prog.tar.bas", "prog.tar_x.bas"},
                                           PathCase{"NonAscii", "pr\xC3\xB8g.bas", "pr\xC3\xB8g_x.bas"},
                                           PathCase{"NoExtension", "prog", "prog_x"},
                                           PathCase{"LeadingDotOnly", ".profile", ".profile_x"},
                                           PathCase{"SpaceAfterDot", "v1.2 final", "v1.2 final_x"},
                                           PathCase{"DotInFolderOnly", "sub.dir/prog", "sub.dir/prog_x"}),
                         caseName);

// Relative paths are taken from the start folder; the started program, which runs in the
// host folder, gets the output path made absolute and cleaned of "." and "..".
TEST_F(E2e, RelativePathsStartProgramWithAbsoluteOutputPath) {
    source("prog.bas", crlf({"'target COM3", "PRINT 1"}));
    RunResult outcome = run({"./host/../src/prog.bas", "host/", "Tiller"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(src / "prog_x.bas"), crlf({"'target COM3", "PRINT 1"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({1, 1, 2}));
    EXPECT_EQ(started(), std::vector<std::string>{startLine("Tiller", (src / "prog_x.bas").string())});
}

// ---------------------------------------------------------------------------------------
// Data folder and working files

enum class Portable { None, File, Folder };

struct DataFolderCase {
    const char* name;
    Portable portable;
    std::optional<std::string> xdg;  // XDG_DATA_HOME, {root} replaced
    const char* expected;            // the data folder, {root}/{host} replaced
};

class DataFolders : public E2e, public ::testing::WithParamInterface<DataFolderCase> {};

// All candidate folders exist; only the chosen one receives the working files.
TEST_P(DataFolders, WorkingFilesGoToChosenFolder) {
    const DataFolderCase& c = GetParam();
    fs::remove(host / "portable.inf");
    if (c.portable == Portable::File) writeBytes(host / "portable.inf", "");
    if (c.portable == Portable::Folder) fs::create_directory(host / "portable.inf");
    std::vector<fs::path> candidates = {data, root / "xdg/Halyard5", home / ".local/share/Halyard5"};
    for (const fs::path& folder : candidates) fs::create_directories(folder);
    box.environment.erase("XDG_DATA_HOME");
    if (c.xdg) box.environment["XDG_DATA_HOME"] = expand(*c.xdg);
    std::string path = source("prog.bas", crlf({"'target COM3", "PRINT 1"}));

    RunResult outcome = run({path, hostArg(), "Tiller"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    fs::path expected = expand(c.expected);
    for (const fs::path& folder : candidates) {
        bool chosen = fs::equivalent(folder, expected);
        EXPECT_EQ(listing(folder).size(), chosen ? 2u : 0u) << folder;
    }
    EXPECT_EQ(readBytes(expected / "lineno.txt"), entries({1, 1, 2}));
    EXPECT_EQ(readBytes(expected / "PasmErrors.txt"), "");
    EXPECT_EQ(started().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFolders,
    ::testing::Values(DataFolderCase{"PortableFile", Portable::File, "{root}/xdg", "{host}DATA/"},
                      DataFolderCase{"PortableFolder", Portable::Folder, "{root}/xdg", "{host}DATA/"},
                      DataFolderCase{"XdgDataHome", Portable::None, "{root}/xdg", "{root}/xdg/Halyard5/"},
                      DataFolderCase{"XdgDataHomeTrailingSlash", Portable::None, "{root}/xdg/", "{root}/xdg/Halyard5/"},
                      DataFolderCase{"HomeWithoutXdg", Portable::None, std::nullopt,
                                     "{root}/home/.local/share/Halyard5/"},
                      DataFolderCase{"RelativeXdgIgnored", Portable::None, "xdg", "{root}/home/.local/share/Halyard5/"},
                      DataFolderCase{"EmptyXdgIgnored", Portable::None, "", "{root}/home/.local/share/Halyard5/"}),
    caseName);

struct WorkingFileCase {
    const char* name;
    const char* mode;
    Portable portable;
    std::vector<std::string> folders;  // created under the host folder
    const char* failed;                // the file named in the message, {root}/{host} replaced
    const char* reason;                // the system's reason, the report's last line
};

class WorkingFileErrors : public E2e, public ::testing::WithParamInterface<WorkingFileCase> {};

// A working file that cannot be created stops the run before the source is read: the
// data folder is not created, no output is written, nothing is started. The line map is
// created before the error file.
TEST_P(WorkingFileErrors, ReportFailedCreation) {
    const WorkingFileCase& c = GetParam();
    fs::remove_all(data);
    if (c.portable == Portable::None) fs::remove(host / "portable.inf");
    box.environment.erase("XDG_DATA_HOME");
    for (const std::string& folder : c.folders) fs::create_directories(host / folder);
    std::string path = source("prog.bas", crlf({"'target COM3", "PRINT 1"}));

    RunResult outcome = run({path, hostArg(), c.mode});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, fatalConsoleText({"Failed to created file " + expand(c.failed), c.reason}));
    EXPECT_EQ(fs::exists(data), !c.folders.empty());
    EXPECT_FALSE(fs::exists(home / ".local"));
    EXPECT_EQ(listing(src), std::set<std::string>{"prog.bas"});
    EXPECT_TRUE(nothingStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkingFileErrors,
    ::testing::Values(
        WorkingFileCase{"TillerDataMissing", "Tiller", Portable::File, {}, "{host}DATA/lineno.txt",
                        "No such file or directory"},
        WorkingFileCase{"HalyardDataMissing", "Halyard", Portable::File, {}, "{host}DATA/PasmErrors.txt",
                        "No such file or directory"},
        WorkingFileCase{"HomeDataMissing", "Tiller", Portable::None, {},
                        "{root}/home/.local/share/Halyard5/lineno.txt", "No such file or directory"},
        WorkingFileCase{"LineMapIsFolder", "Tiller", Portable::File, {"DATA/lineno.txt"}, "{host}DATA/lineno.txt",
                        "Is a directory"},
        WorkingFileCase{"ErrorFileIsFolder", "Tiller", Portable::File, {"DATA/PasmErrors.txt"},
                        "{host}DATA/PasmErrors.txt", "Is a directory"},
        WorkingFileCase{"PioCheckErrorFileIsFolder", "PIOCHECK", Portable::File, {"DATA/PasmErrors.txt"},
                        "{host}DATA/PasmErrors.txt", "Is a directory"}),
    caseName);

// Every mode replaces an old error file by an empty one.
TEST_F(E2e, OldErrorFileIsReplacedByEmptyOneInEveryMode) {
    std::string path = source("prog.bas", crlf({"'target COM3", "PRINT 1"}));
    for (const char* mode : {"Tiller", "Halyard", "PIOCHECK"}) {
        writeBytes(data / "PasmErrors.txt", "old error\r\n");
        RunResult outcome = run({path, hostArg(), mode});
        EXPECT_EQ(outcome.status, 0) << mode;
        EXPECT_EQ(readBytes(data / "PasmErrors.txt"), "") << mode;
        EXPECT_TRUE(fs::is_regular_file(data / "PasmErrors.txt")) << mode;
    }
}

// Halyard and PIOCHECK keep no line map: none is created, and an old one is left alone.
TEST_F(E2e, HalyardModesLeaveLineMapAlone) {
    std::string path = source("prog.bas", crlf({"'target COM3", "PRINT 1"}));
    for (const char* mode : {"Halyard", "PIOCHECK"}) {
        fs::remove(data / "lineno.txt");
        EXPECT_EQ(run({path, hostArg(), mode}).status, 0) << mode;
        EXPECT_FALSE(fs::exists(data / "lineno.txt")) << mode;

        writeBytes(data / "lineno.txt", entries({9, 9}));
        auto before = fs::last_write_time(data / "lineno.txt");
        EXPECT_EQ(run({path, hostArg(), mode}).status, 0) << mode;
        EXPECT_EQ(readBytes(data / "lineno.txt"), entries({9, 9})) << mode;
        EXPECT_EQ(fs::last_write_time(data / "lineno.txt"), before) << mode;
    }
}

// The line map holds one little-endian 32-bit entry per written line and two for the
// 'target line; dropped lines get none, and numbers above 65535 use the third byte.
TEST_F(E2e, LineMapBytes) {
    std::vector<std::string> lines = {"x = 1 'target COM3", "  'TARGET COM4", "' plain comment", "y = 2"};
    lines.resize(69999);
    lines.push_back("z = 3");
    std::string path = source("prog.bas", crlf(lines));
    writeBytes(data / "lineno.txt", std::string(64, 'x'));

    RunResult outcome = run({path, hostArg(), "Tiller"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(src / "prog_x.bas"), crlf({"x = 1", "'TARGET COM4", "y = 2", "z = 3"}));
    const char expected[] = "\x01\0\0\0\x01\0\0\0\x02\0\0\0\x02\0\0\0\x04\0\0\0\x70\x11\x01\0";
    EXPECT_EQ(readBytes(data / "lineno.txt"), std::string(expected, sizeof expected - 1));
    EXPECT_EQ(started(), std::vector<std::string>{startLine("Tiller", (src / "prog_x.bas").string())});
}

// ---------------------------------------------------------------------------------------
// Delivery

enum class Program { Normal, Missing, Folder, Bytes99, Bytes100, NotExecutable, NoInterpreter };

struct DeliveryCase {
    const char* name;
    const char* mode;
    std::string firstLine;  // of the two-line source
    Program tiller, halyard;
    const char* startedProgram;        // empty: nothing is started
    std::vector<std::string> fatal;    // message lines, {host} replaced; empty: no fatal report
    bool noWindow = false;             // the interpreter window information text
};

class Delivery : public E2e, public ::testing::WithParamInterface<DeliveryCase> {
protected:
    void prepare(const std::string& name, Program program) {
        fs::path path = host / name;
        switch (program) {
            case Program::Normal: break;
            case Program::Missing: fs::remove(path); break;
            case Program::Folder: fs::remove(path), fs::create_directory(path); break;
            case Program::Bytes99: standIn(name, 99); break;
            case Program::Bytes100: standIn(name, 100); break;
            case Program::NotExecutable:
                standIn(name);
                fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
                break;
            case Program::NoInterpreter:
                writeBytes(path, "#!/no/such/shell\n#" + std::string(120, '-') + "\n");
                fs::permissions(path, fs::perms::owner_all);
                break;
        }
    }
};

// Which stand-in is started, with which argument and working folder, and which report
// appears. The output file is written before the target is looked at, so it exists in
// every case.
TEST_P(Delivery, StartsTargetOrReports) {
    const DeliveryCase& c = GetParam();
    prepare("Tiller", c.tiller);
    prepare("Halyard", c.halyard);
    std::string path = source("prog.bas", crlf({c.firstLine, "PRINT 1"}));

    RunResult outcome = run({path, hostArg(), c.mode});

    bool fatal = !c.fatal.empty();
    std::vector<std::string> message;
    for (const std::string& line : c.fatal) message.push_back(expand(line));
    EXPECT_EQ(outcome.status, fatal ? 1 : 0);
    EXPECT_EQ(outcome.err, fatal ? fatalConsoleText(message) : c.noWindow ? kNoWindow : "");
    EXPECT_EQ(outcome.out, std::string(c.mode) == "PIOCHECK" && !fatal ? kPioCheckReport : "");
    EXPECT_TRUE(fs::is_regular_file(src / "prog_x.bas"));
    if (*c.startedProgram) {
        EXPECT_EQ(started(), std::vector<std::string>{startLine(c.startedProgram, (src / "prog_x.bas").string())});
    } else {
        EXPECT_TRUE(nothingStarted());
    }
}

const char kCheckPath[] = "Check the path is set correctly in tyhe Halyard Action menu";
const std::vector<std::string> kNoTarget = {"A 'target  entry not found. Cannot send file to Tiller.",
                                            "Please add the 'target and retry."};
const std::vector<std::string> kNoTillerTiller = {"Failed To find Tiller target: {host}Tiller", kCheckPath};
const std::vector<std::string> kNoTillerHalyard = {"Failed To find Tiller target: {host}Halyard", kCheckPath};
const std::vector<std::string> kNoHalyardHalyard = {"Failed To find Halyard target: {host}Halyard", kCheckPath};
const std::vector<std::string> kTillerNotStarted = {"Failed To find Tiller target: {host}Tiller", kCheckPath,
                                                    "It could not be started: Permission denied"};
const std::vector<std::string> kHalyardNotStarted = {"Failed To find Tiller target: {host}Halyard", kCheckPath,
                                                     "It could not be started: No such file or directory"};

using P = Program;
INSTANTIATE_TEST_SUITE_P(
    Cases, Delivery,
    ::testing::Values(
        DeliveryCase{"TillerWithoutTargetLine", "Tiller", "PRINT 0", P::Normal, P::Normal, "", kNoTarget},
        DeliveryCase{"TillerWordAloneIsNoTarget", "Tiller", "'target", P::Normal, P::Normal, "", kNoTarget},
        DeliveryCase{"TillerHiddenTargetIsNoTarget", "Tiller", "''target COM3", P::Normal, P::Normal, "", kNoTarget},
        DeliveryCase{"TillerStarted", "Tiller", "'target COM3", P::Normal, P::Missing, "Tiller", {}},
        DeliveryCase{"TillerMissing", "Tiller", "'target COM3", P::Missing, P::Normal, "", kNoTillerTiller},
        DeliveryCase{"TillerIsFolder", "Tiller", "'target COM3", P::Folder, P::Normal, "", kNoTillerTiller},
        DeliveryCase{"Tiller99Bytes", "Tiller", "'target COM3", P::Bytes99, P::Normal, "", kNoTillerTiller},
        DeliveryCase{"Tiller100Bytes", "Tiller", "'target COM3", P::Bytes100, P::Normal, "Tiller", {}},
        DeliveryCase{"TillerNotExecutable", "Tiller", "'target COM3", P::NotExecutable, P::Normal, "",
                     kTillerNotStarted},
        DeliveryCase{"HalyardWithoutItsInterpreter", "Halyard", "'target COM3", P::Normal, P::NoInterpreter, "",
                     kHalyardNotStarted},
        DeliveryCase{"TillerWinBasicWithoutBackslash", "Tiller", "'target winbasic", P::Normal, P::Normal, "Tiller",
                     {}},
        DeliveryCase{"TillerWinBasicNoWindow", "Tiller", "'target WinBasic\\ autorun", P::Missing, P::Missing, "", {},
                     true},
        DeliveryCase{"HalyardWithoutTargetLine", "Halyard", "PRINT 0", P::Missing, P::Normal, "Halyard", {}},
        DeliveryCase{"HalyardWithTargetLine", "Halyard", "'target COM3", P::Missing, P::Normal, "Halyard", {}},
        DeliveryCase{"HalyardMissing", "Halyard", "PRINT 0", P::Normal, P::Missing, "", kNoTillerHalyard},
        DeliveryCase{"Halyard99Bytes", "Halyard", "'target COM3", P::Normal, P::Bytes99, "", kNoTillerHalyard},
        DeliveryCase{"Halyard100Bytes", "Halyard", "'target COM3", P::Normal, P::Bytes100, "Halyard", {}},
        DeliveryCase{"HalyardWinBasic", "Halyard", "'target winbasic\\", P::Missing, P::Normal, "Halyard", {}},
        DeliveryCase{"HalyardWinBasicMissing", "Halyard", "'target winbasic\\", P::Normal, P::Missing, "",
                     kNoHalyardHalyard},
        DeliveryCase{"PioCheckStartsNothing", "PIOCHECK", "'target COM3", P::Missing, P::Normal, "", {}},
        DeliveryCase{"PioCheckWithoutTargetLine", "PIOCHECK", "PRINT 0", P::Missing, P::Normal, "", {}},
        DeliveryCase{"PioCheckHalyardMissing", "PIOCHECK", "'target COM3", P::Normal, P::Missing, "",
                     kNoTillerHalyard},
        DeliveryCase{"PioCheckWinBasic", "PIOCHECK", "'target winbasic\\", P::Missing, P::Normal, "Halyard", {}},
        DeliveryCase{"PioCheckWinBasicFolder", "PIOCHECK", "'target winbasic\\", P::Normal, P::Folder, "",
                     kNoHalyardHalyard}),
    caseName);

// A started program writes to the run's own standard output and error. It runs detached,
// so its lines may arrive after the run has ended.
TEST_F(E2e, StartedProgramSharesRunOutput) {
    standIn("Tiller", 240, "echo tiller-out\necho tiller-err >&2\n");
    std::string path = source("prog.bas", crlf({"'target COM3"}));

    RunResult outcome = run({path, hostArg(), "Tiller"});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(started(), std::vector<std::string>{startLine("Tiller", (src / "prog_x.bas").string())});
    fs::path out = root / "scratch/stdout.txt", err = root / "scratch/stderr.txt";
    for (auto until = std::chrono::steady_clock::now() + 5s;
         (readBytes(out).empty() || readBytes(err).empty()) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(readBytes(out), "tiller-out\n");
    EXPECT_EQ(readBytes(err), "tiller-err\n");
}

// ---------------------------------------------------------------------------------------
// Output writer: one realistic program through every mode.

const std::vector<std::string> kProgram = {
    "'target COM3 autorun",                                   // 1
    "' Blink the LED and count the presses",                  // 2
    "#WINDELAY 20",                                           // 3
    "#PASMCFG nosetpin showregs",                             // 4
    "",                                                       // 5
    "   ' indented comment",                                  // 6
    "CONST LED = 25 ' the on-board LED",                      // 7
    "Dim count% = 0",                                         // 8
    "PRINT \"Don't panic\" ' an apostrophe inside the string",  // 9
    "x = 2 ' say \"hi\"",                                     // 10
    ";---- main loop ----",                                   // 11
    "  ;indented",                                            // 12
    "PIO START 0,0 ;begin",                                   // 13
    "pio start 0,0 ;begin",                                   // 14
    "  PIO STOP 0,0 ' stop ;now",                             // 15
    "#FOO 1",                                                 // 16
    "   ",                                                    // 17
    "\tPRINT \"tab\"",                                        // 18
    "'#DEFINE X",                                             // 19
    "''target COM4",                                          // 20
    "#ESP_KEEPCOMMENTS",                                      // 21
    "#PI_AUTORUN",                                            // 22
    "  #PI_AUTOSAVE",                                         // 23
    "#PASSINCLUDES",                                          // 24
    "  #nolibrary",                                           // 25
    "DO : count% = count% + 1 : LOOP UNTIL count% > 9   ' trailing comment",  // 26
    "END",                                                    // 27
};

struct WriterCase {
    const char* name;
    const char* mode;
    bool keepComments;  // a #KEEPCOMMENTS line in front of the program
    std::vector<std::string> output;
    std::optional<std::vector<std::int32_t>> lineMap;
};

class Writer : public E2e, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(Writer, WholeOutputAndLineMap) {
    const WriterCase& c = GetParam();
    std::vector<std::string> lines = kProgram;
    if (c.keepComments) lines.insert(lines.begin(), "#KEEPCOMMENTS");
    std::string path = source("blink.bas", crlf(lines));

    RunResult outcome = run({path, hostArg(), c.mode});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(src / "blink_x.bas"), crlf(c.output));
    if (c.lineMap) {
        EXPECT_EQ(readBytes(data / "lineno.txt"), entries(*c.lineMap));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Writer,
    ::testing::Values(
        WriterCase{"Tiller",
                   "Tiller",
                   false,
                   {"'target COM3 autorun", "CONST LED = 25", "Dim count% = 0",
                    "PRINT \"Don't panic\" ' an apostrophe inside the string", "x = 2", "'---- main loop ----",
                    "' ;indented", "PIO START 0,0 ", "pio start 0,0 ;begin", "  PIO STOP 0,0 ' stop ", "'#FOO 1",
                    "\tPRINT \"tab\"", "'#ESP_KEEPCOMMENTS", "DO : count% = count% + 1 : LOOP UNTIL count% > 9", "END"},
                   std::vector<std::int32_t>{1, 1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 21, 26, 27}},
        WriterCase{"TillerKeepComments",
                   "Tiller",
                   true,
                   {"'target COM3 autorun", "' Blink the LED and count the presses", "   ' indented comment",
                    "CONST LED = 25 ' the on-board LED", "Dim count% = 0",
                    "PRINT \"Don't panic\" ' an apostrophe inside the string", "x = 2 ' say \"hi\"",
                    "'---- main loop ----", "' ;indented", "PIO START 0,0 ;begin", "pio start 0,0 ;begin",
                    "  PIO STOP 0,0 ' stop ;now", "#FOO 1", "\tPRINT \"tab\"", "'#ESP_KEEPCOMMENTS",
                    "'  #PI_AUTOSAVE", "DO : count% = count% + 1 : LOOP UNTIL count% > 9   ' trailing comment",
                    "END"},
                   std::vector<std::int32_t>{2, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 22, 24, 27, 28}},
        WriterCase{"Halyard",
                   "Halyard",
                   false,
                   {"'target COM3 autorun", "", "' Blink the LED and count the presses", "", "", "",
                    "   ' indented comment", "CONST LED = 25 ' the on-board LED", "Dim count% = 0",
                    "PRINT \"Don't panic\" ' an apostrophe inside the string", "x = 2 ' say \"hi\"",
                    "'---- main loop ----", "' ;indented", "PIO START 0,0 ;begin", "pio start 0,0 ;begin",
                    "  PIO STOP 0,0 ' stop ;now", "#FOO 1", "   ", "\tPRINT \"tab\"", "'#ESP_KEEPCOMMENTS", "",
                    "'  #PI_AUTOSAVE", "", "", "DO : count% = count% + 1 : LOOP UNTIL count% > 9   ' trailing comment",
                    "END"},
                   std::nullopt},
        WriterCase{"PioCheckKeepCommentsChangesNothing",
                   "PIOCHECK",
                   true,
                   {"", "'target COM3 autorun", "", "' Blink the LED and count the presses", "", "", "",
                    "   ' indented comment", "CONST LED = 25 ' the on-board LED", "Dim count% = 0",
                    "PRINT \"Don't panic\" ' an apostrophe inside the string", "x = 2 ' say \"hi\"",
                    "'---- main loop ----", "' ;indented", "PIO START 0,0 ;begin", "pio start 0,0 ;begin",
                    "  PIO STOP 0,0 ' stop ;now", "#FOO 1", "   ", "\tPRINT \"tab\"", "'#ESP_KEEPCOMMENTS", "",
                    "'  #PI_AUTOSAVE", "", "", "DO : count% = count% + 1 : LOOP UNTIL count% > 9   ' trailing comment",
                    "END"},
                   std::nullopt}),
    caseName);

// ---------------------------------------------------------------------------------------
// Reading: #ESP_CLIPBOARD, #ENDCODE, #DEBUG, PIOCHECK report

// The first #ESP_CLIPBOARD (line 3) throws away what lines 1 and 2 produced and reads the
// source again from line 1 with leading spaces dropped; the output starts with the
// directive line, which keeps its own number in the line map. A later one only comments.
TEST_F(E2e, EspClipboardRestartsOutputOnce) {
    std::string path = source("esp.bas", crlf({"'target COM3", "  x = 1 ' set x", "  #ESP_CLIPBOARD", "  y = 2",
                                               "#esp_clipboard"}));
    RunResult tiller = run({path, hostArg(), "Tiller"});
    EXPECT_EQ(tiller.status, 0);
    EXPECT_EQ(tiller.err, "");
    EXPECT_EQ(readBytes(src / "esp_x.bas"), crlf({"'  #ESP_CLIPBOARD", "'target COM3", "x = 1", "'#ESP_CLIPBOARD",
                                                  "y = 2", "'#esp_clipboard"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({3, 1, 1, 2, 3, 4, 5}));

    RunResult halyard = run({path, hostArg(), "Halyard"});
    EXPECT_EQ(halyard.status, 0);
    EXPECT_EQ(readBytes(src / "esp_x.bas"), crlf({"'  #ESP_CLIPBOARD", "", "'target COM3", "", "x = 1 ' set x",
                                                  "'#ESP_CLIPBOARD", "", "y = 2", "'#esp_clipboard", ""}));
}

// #ENDCODE stops the reading: the line itself leaves nothing, and the lines after it are
// never read (the #DEBUG behind it creates no debug log).
TEST_F(E2e, EndCodeStopsReading) {
    std::string path = source("end.bas", crlf({"'target COM3", "a = 1", "  #endcode", "b = 2", "#DEBUG"}));
    for (const char* mode : {"Tiller", "Halyard"}) {
        RunResult outcome = run({path, hostArg(), mode});
        EXPECT_EQ(outcome.status, 0) << mode;
        EXPECT_EQ(outcome.out, "") << mode;
        EXPECT_FALSE(fs::exists(data / "Corvane.txt")) << mode;
    }
    EXPECT_EQ(readBytes(src / "end_x.bas"), crlf({"'target COM3", "", "a = 1"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({1, 1, 2}));  // from the Tiller run
}

// #DEBUG (any case, indented, twice) creates the debug log once, replacing an old one,
// and the debug log text goes to standard output at the end of the run.
TEST_F(E2e, DebugCreatesLogAndShowsIt) {
    writeBytes(data / "Corvane.txt", "old log\r\n");
    std::string path = source("dbg.bas", crlf({"'target COM3", "  #debug", "x = 1", "#DEBUG"}));
    RunResult outcome = run({path, hostArg(), "Tiller"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, lf({"Corvane Debug Log", kVersionLine, dataArg() + "Corvane.txt Opened"}));
    EXPECT_EQ(readBytes(data / "Corvane.txt"), "");
    EXPECT_EQ(readBytes(src / "dbg_x.bas"), crlf({"'target COM3", "x = 1"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({1, 1, 3}));
    EXPECT_EQ(started().size(), 1u);
}

// Without #DEBUG an old debug log stays untouched and nothing is shown; a #DEBUG inside a
// comment or behind a tab is no directive.
TEST_F(E2e, NoDebugLeavesOldLogAlone) {
    writeBytes(data / "Corvane.txt", "old log\r\n");
    std::string path = source("dbg.bas", crlf({"'target COM3", "x = 1 ' #DEBUG", "\t#DEBUG"}));
    RunResult outcome = run({path, hostArg(), "Tiller"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(readBytes(data / "Corvane.txt"), "old log\r\n");
    EXPECT_EQ(readBytes(src / "dbg_x.bas"), crlf({"'target COM3", "x = 1", "\t#DEBUG"}));
}

// The debug log cannot be created: the fatal report comes during the reading, so no
// output is written and nothing is started.
TEST_F(E2e, DebugLogThatCannotBeCreatedStopsBeforeOutput) {
    fs::create_directory(data / "Corvane.txt");
    std::string path = source("dbg.bas", crlf({"'target COM3", "#DEBUG", "x = 1"}));
    RunResult outcome = run({path, hostArg(), "Tiller"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, fatalConsoleText({"Failed to created file " + dataArg() + "Corvane.txt", "Is a directory"}));
    EXPECT_EQ(listing(src), std::set<std::string>{"dbg.bas"});
    EXPECT_TRUE(nothingStarted());
}

// PIOCHECK always shows the check report (title, banner, then the error file's lines,
// here none); the debug log follows it.
TEST_F(E2e, PioCheckReportThenDebugLog) {
    std::string path = source("chk.bas", crlf({"#DEBUG", "x = 1"}));
    RunResult outcome = run({path, hostArg(), "PIOCHECK"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out,
              kPioCheckReport + lf({"Corvane Debug Log", kVersionLine, dataArg() + "Corvane.txt Opened"}));
    EXPECT_EQ(readBytes(src / "chk_x.bas"), crlf({"", "x = 1"}));
    EXPECT_TRUE(nothingStarted());
}

// ---------------------------------------------------------------------------------------
// Output written whole or not at all; bad input

// The output path is an existing folder: " cant open " is reported, the folder and its
// content stay, no temporary file is left behind and nothing is started.
TEST_F(E2e, OutputPathThatIsFolderIsReported) {
    std::string path = source("prog.bas", crlf({"PRINT 1"}));
    fs::create_directory(src / "prog_x.bas");
    writeBytes(src / "prog_x.bas" / "keep.txt", "keep");

    RunResult outcome = run({path, hostArg(), "Halyard"});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, fatalConsoleText({" cant open " + (src / "prog_x.bas").string(), "Is a directory"}));
    EXPECT_EQ(listing(src), (std::set<std::string>{"prog.bas", "prog_x.bas"}));
    EXPECT_EQ(listing(src / "prog_x.bas"), std::set<std::string>{"keep.txt"});
    EXPECT_TRUE(nothingStarted());
}

// A write that fails half way (the file size limit stops it) leaves the earlier output
// file as it was: a truncated program never replaces it and is never handed on.
TEST_F(E2e, FailedWriteKeepsEarlierOutput) {
    std::string path = source("prog.bas", crlf(std::vector<std::string>(2000, "PRINT \"a line of the program\"")));
    writeBytes(src / "prog_x.bas", "earlier output\r\n");
    RunResult outcome = runWithFileSizeLimit({path, hostArg(), "Halyard"}, 8192);

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, fatalConsoleText({" cant open " + (src / "prog_x.bas").string(), "File too large"}));
    EXPECT_EQ(readBytes(src / "prog_x.bas"), "earlier output\r\n");
    EXPECT_EQ(listing(src), (std::set<std::string>{"prog.bas", "prog_x.bas"}));
    EXPECT_TRUE(nothingStarted());
}

// An output near the longest path the system allows: its temporary, named relative to
// the folder, is no longer than the output's own name, so the write succeeds.
TEST_F(E2e, OutputNearTheLongestPathIsWritten) {
    fs::path folder = src;
    while (folder.string().size() < 4000) folder /= std::string(200, 'd');
    folder /= std::string(4090 - folder.string().size() - std::string("//p_x.bas").size(), 'e');
    std::string path = (folder / "p.bas").string();
    writeBytes(path, "PRINT 1\r\n");
    ASSERT_EQ((folder / "p_x.bas").string().size(), 4090u);

    RunResult outcome = run({path, hostArg(), "Halyard"});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readBytes(folder / "p_x.bas"), "PRINT 1\r\n");
    EXPECT_EQ(listing(folder), (std::set<std::string>{"p.bas", "p_x.bas"}));
}

// A source that is a working file, by its name in the data folder or through a hard
// link, ends the run before the working file is made: the source stays as it was.
TEST_F(E2e, SourceThatIsAWorkingFileIsNotTruncated) {
    const std::string program = "'target COM3\r\nPRINT 1\r\n";
    struct Case {
        const char* name;
        const char* mode;
        const char* workingFile;
        bool linked;
    };
    const Case cases[] = {
        {"named as the line map", "Tiller", "lineno.txt", false},
        {"linked as the error file", "Halyard", "PasmErrors.txt", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(data);
        fs::create_directories(data);
        const fs::path working = data / c.workingFile;
        std::string path = source("prog.bas", program);
        if (c.linked) fs::create_hard_link(path, working);
        else path = (writeBytes(working, program), working.string());

        RunResult outcome = run({path, hostArg(), c.mode});

        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.err, fatalConsoleText({"Failed to created file " + working.string(),
                                                 "The file is the source being processed"}))
            << c.name;
        EXPECT_EQ(readBytes(working), program) << c.name;
        EXPECT_TRUE(nothingStarted()) << c.name;
    }
}

// A missing source and a source that is a folder are both "cannot be opened"; the
// working files already exist then, but no output is written.
TEST_F(E2e, SourceThatCannotBeOpened) {
    fs::create_directory(src / "folder.bas");
    const std::pair<fs::path, std::vector<std::string>> cases[] = {{src / "missing.bas", {}},
                                                                   {src / "folder.bas", {"Is a directory"}}};
    for (const auto& [path, reason] : cases) {
        RunResult outcome = run({path.string(), hostArg(), "Tiller"});
        EXPECT_EQ(outcome.status, 1) << path;
        EXPECT_EQ(outcome.out, "") << path;
        std::vector<std::string> report{"The passed Halyard .bas file cannot be opened", "File Not FOUND :" + path.string(),
                                        "Check that the Halyard Action menu is passing the correct parameters"};
        report.insert(report.end(), reason.begin(), reason.end());
        EXPECT_EQ(outcome.err, fatalConsoleText(report)) << path;
        EXPECT_EQ(listing(src), std::set<std::string>{"folder.bas"}) << path;
        EXPECT_EQ(listing(data), (std::set<std::string>{"PasmErrors.txt", "lineno.txt"})) << path;
    }
    EXPECT_TRUE(nothingStarted());
}

// A byte-order mark at the start of the source is dropped, so a directive on the first
// line is recognised and the output starts without one.
TEST_F(E2e, ByteOrderMarkOnFirstLineIsDropped) {
    std::string path = source("bom.bas", "\xEF\xBB\xBF#KEEPCOMMENTS\r\n'target COM3\r\n' kept\r\n");
    RunResult outcome = run({path, hostArg(), "Tiller"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(readBytes(src / "bom_x.bas"), crlf({"'target COM3", "' kept"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({2, 2, 3}));
}

struct BytesCase {
    const char* name;
    const char* mode;
    std::string source;
    std::string output;
};

class OddBytes : public E2e, public ::testing::WithParamInterface<BytesCase> {};

// Line ends of every kind, empty files, invalid UTF-8 and NUL bytes: the text comes out
// unchanged apart from CR LF line ends and the writer's own rules.
TEST_P(OddBytes, PassThrough) {
    std::string path = source("odd.bas", GetParam().source);
    RunResult outcome = run({path, hostArg(), GetParam().mode});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(src / "odd_x.bas"), GetParam().output);
    EXPECT_EQ(started().size(), 1u);
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Cases, OddBytes,
    ::testing::Values(
        BytesCase{"CrOnly", "Halyard", "a = 1\rb = 2\r", "a = 1\r\nb = 2\r\n"},
        BytesCase{"MixedLineEnds", "Halyard", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        BytesCase{"CrBeforeCrLf", "Halyard", "a\r\r\nb", "a\r\n\r\nb\r\n"},
        BytesCase{"FinalLineEndStartsNoLine", "Halyard", "a\n\n", "a\r\n\r\n"},
        BytesCase{"EmptyFile", "Halyard", "", ""},
        BytesCase{"OnlyLineEnd", "Halyard", "\n", "\r\n"},
        BytesCase{"TillerCrOnly", "Tiller", "'target COM3\rx = 1 ' c\r", "'target COM3\r\nx = 1\r\n"},
        BytesCase{"InvalidUtf8AndNul", "Halyard", "PRINT \"\xFF\xFE\0\xC3\"\r\n\x80\0'\0\xED\xA0\x80\r\n"s,
                  "PRINT \"\xFF\xFE\0\xC3\"\r\n\x80\0'\0\xED\xA0\x80\r\n"s},
        BytesCase{"TillerInvalidUtf8AndNul", "Tiller", "'target \xFF\r\ny = \"\xC3\0\" ' \xFE\r\n\0\xFF ' cut\0\r\n"s,
                  "'target \xFF\r\ny = \"\xC3\0\" ' \xFE\r\n\0\xFF\r\n"s},
        BytesCase{"ByteOrderMarkInsideIsText", "Halyard", "x\r\n\xEF\xBB\xBFy\r\n", "x\r\n\xEF\xBB\xBFy\r\n"}),
    caseName);

// An empty source in Tiller mode has no 'target line: the empty output is written and
// the missing target is reported.
TEST_F(E2e, EmptySourceInTillerMode) {
    std::string path = source("empty.bas", "");
    RunResult outcome = run({path, hostArg(), "Tiller"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, fatalConsoleText(kNoTarget));
    EXPECT_EQ(readBytes(src / "empty_x.bas"), "");
    EXPECT_EQ(readBytes(data / "lineno.txt"), "");
    EXPECT_TRUE(nothingStarted());
}

// A line of several megabytes, with NUL and invalid bytes in it, is an ordinary line.
TEST_F(E2e, VeryLongLine) {
    std::string body(4 << 20, 'A');
    body[1000] = '\0';
    body[2000000] = '\xFF';
    std::string path = source("long.bas", crlf({"'target COM3", "PRINT " + body + "   ' comment", "END"}));
    RunResult outcome = run({path, hostArg(), "Tiller"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(readBytes(src / "long_x.bas") == crlf({"'target COM3", "PRINT " + body, "END"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({1, 1, 2, 3}));
}

}  // namespace
