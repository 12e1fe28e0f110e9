// End-to-end tests of the Windows build: corvane.exe on real files in a temporary
// folder, with Windows paths, stand-in targets that record their command line and
// working folder, and the Gridwright.exe beside it.
#include <gtest/gtest.h>

#include "win_sandbox.h"

namespace {

using namespace corvane::e2e;

const fs::path sourceDir = CORVANE_SOURCE_DIR;

std::string golden(const std::string& name) { return readBytes(sourceDir / "tests/e2e/golden" / name); }

TEST(WindowsE2e, EachModeWritesTheSameOutputAndStartsItsTargetWithTheQuotedPath) {
    Sandbox box;
    writeBytes(box.src / "pio_blink.bas", readBytes(sourceDir / "examples/pio_blink.bas"));
    RunResult tiller = box.run("pio_blink.bas", "Tiller");
    EXPECT_EQ(tiller.status, 0u) << tiller.err;
    EXPECT_EQ(readBytes(box.src / "pio_blink_x.bas"), golden("pio_blink_tiller_x.bas"));
    // The list comes to 27 numbers: 1 twice, 19 ten times, 36 eleven times, then 38 to 41 once
    // each. A source line that yields several output lines is repeated, and one that yields none,
    // such as 37, is left out.
    std::vector<int> lines{1, 1, 19};  // as on Linux: 'target, the first #PIOEND, its lines
    for (int i = 0; i < 9; ++i) lines.push_back(19);
    lines.push_back(36);
    for (int i = 0; i < 10; ++i) lines.push_back(36);
    for (int line = 38; line <= 41; ++line) lines.push_back(line);
    EXPECT_EQ(readBytes(box.host / "DATA" / "lineno.txt"), entries(lines));
    EXPECT_EQ(box.started(), box.startedLine("Tiller.exe", box.src / "pio_blink_x.bas"));

    fs::remove(box.root / "started.txt");
    RunResult halyard = box.run("pio_blink.bas", "Halyard");
    EXPECT_EQ(halyard.status, 0u) << halyard.err;
    EXPECT_EQ(readBytes(box.src / "pio_blink_x.bas"), golden("pio_blink_halyard_x.bas"));
    EXPECT_EQ(box.started(), box.startedLine("Halyard.exe", box.src / "pio_blink_x.bas"));

    fs::remove(box.root / "started.txt");
    RunResult check = box.run("pio_blink.bas", "PIOCHECK");
    EXPECT_EQ(check.status, 0u) << check.err;
    EXPECT_EQ(check.out, golden("pio_blink_piocheck_stdout.txt"));
    EXPECT_EQ(readBytes(box.host / "DATA" / "PasmErrors.txt"), golden("pio_blink_piocheck_report.txt"));
    Sleep(300);
    EXPECT_FALSE(fs::exists(box.root / "started.txt"));
}

TEST(WindowsE2e, SimulationWritesTheSameReportTraceAndPictureAsOnLinux) {
    Sandbox box;
    writeBytes(box.src / "pio_uart_sim.bas", readBytes(sourceDir / "examples/pio_uart_sim.bas"));
    RunResult check = box.run("pio_uart_sim.bas", "PIOCHECK");
    EXPECT_EQ(check.status, 0u) << check.err;
    // PIOCHECK leaves the report, the trace and the picture in DATA because the sandbox's host
    // folder holds portable.inf. All three are compared as raw bytes, so a changed line ending
    // fails too.
    EXPECT_EQ(readBytes(box.host / "DATA" / "PasmErrors.txt"), golden("pio_uart_sim_report.txt"));
    EXPECT_EQ(readBytes(box.host / "DATA" / "Corvane-sim.json"), golden("pio_uart_sim.json"));
    EXPECT_EQ(readBytes(box.host / "DATA" / "Corvane-sim.svg"), golden("pio_uart_sim.svg"));
}

// The RP2350 example: two PIO blocks signalling each other, and the RX FIFO's entries.
TEST(WindowsE2e, Rp2350ExampleGivesTheSameReportAsOnLinux) {
    Sandbox box;
    writeBytes(box.src / "pio_rp2350.bas", readBytes(sourceDir / "examples/pio_rp2350.bas"));
    RunResult check = box.run("pio_rp2350.bas", "PIOCHECK");
    EXPECT_EQ(check.status, 0u) << check.err;
    EXPECT_EQ(readBytes(box.host / "DATA" / "PasmErrors.txt"), golden("pio_rp2350_report.txt"));
}

TEST(WindowsE2e, PioErrorsGiveStatusTwoAndLinesForEditors) {
    Sandbox box;
    // The faulty instruction is the fourth line, counted from the top of the file and not from
    // #PIOSTART, so the diagnostic must say 4. The value 99 lies outside the 0-31 that the message
    // names.
    RunResult result = box.runSource("'target COM3\r\n#PIOSTART\r\n.program p\r\nset x, 99\r\n#PIOEND\r\n", "PIOCHECK");
    EXPECT_EQ(result.status, 2u);
    EXPECT_EQ(result.err, diagnostic(text(box.src / "prog.bas"), 4, "set value out of range 0-31 (99)"));
    // The diagnostic goes to standard error and the summary to standard output, so an editor can
    // parse the first without the second. Status 2 marks errors in the source, where the fatal
    // reports below end with 1.
    EXPECT_NE(result.out.find("1 error(s) to be resolved"), std::string::npos) << result.out;
}

TEST(WindowsE2e, FatalReportsNameWindowsPaths) {
    Sandbox box;
    // Tiller.exe is still in the host folder here, so the absent 'target line is the one thing
    // that can stop this run. The next case turns this round: it has the line but not the program.
    RunResult noTarget = box.runSource("print 1\r\n", "Tiller");
    EXPECT_EQ(noTarget.status, 1u);
    EXPECT_EQ(noTarget.err, fatalConsoleText({"A 'target  entry not found. Cannot send file to Tiller.",
                                              "Please add the 'target and retry."}));
    fs::remove(box.host / "Tiller.exe");
    RunResult noTiller = box.runSource("'target COM3\r\n", "Tiller");
    EXPECT_EQ(noTiller.status, 1u);
    EXPECT_EQ(noTiller.err, fatalConsoleText({"Failed To find Tiller target: " + text(box.host / "Tiller.exe"),
                                              "Check the path is set correctly in tyhe Halyard Action menu"}));
    RunResult missing = box.run("absent.bas", "Halyard");
    EXPECT_EQ(missing.status, 1u);
    EXPECT_EQ(missing.err, fatalConsoleText({"The passed Halyard .bas file cannot be opened",
                                             "File Not FOUND :" + text(box.src / "absent.bas"),
                                             "Check that the Halyard Action menu is passing the correct parameters"}));
}

// Without portable.inf the working files go to the profile's AppData\Local\Halyard5\.
TEST(WindowsE2e, DataFolderInTheProfileOrTheHostFolder) {
    Sandbox box;
    // This file alone decides between the two data folders. The sandbox has already made the
    // profile's Halyard5 folder and pointed USERPROFILE at it, so nothing else needs preparing.
    fs::remove(box.host / "portable.inf");
    RunResult result = box.runSource("'target COM3\r\nx = 1 ' one\r\n", "Tiller");
    EXPECT_EQ(result.status, 0u) << result.err;
    const fs::path data = box.profile / "AppData" / "Local" / "Halyard5";
    // Two source lines give three entries, as the first line's number stands twice.
    EXPECT_EQ(readBytes(data / "lineno.txt"), entries({1, 1, 2}));
    EXPECT_TRUE(fs::exists(data / "PasmErrors.txt"));
    EXPECT_FALSE(fs::exists(box.host / "DATA" / "lineno.txt"));

    // The data folder is not made on demand: with it gone, the run ends with status 1 and names
    // the file it could not create.
    fs::remove_all(data);
    RunResult noFolder = box.runSource("'target COM3\r\n", "Tiller");
    EXPECT_EQ(noFolder.status, 1u);
    const std::string firstLines = "Corvane version 5.12 - 19 Jan 2023\n---------------Fatal Error ------------------------\n\n"
                                   "Failed to created file " + text(data) + "\\lineno.txt\n";
    // Just the beginning is compared, which leaves the text after these lines open. If the error
    // text is shorter than expected, substr returns what there is and the comparison fails without
    // an exception.
    EXPECT_EQ(noFolder.err.substr(0, firstLines.size()), firstLines);
}

// Non-ASCII letters in every path: the source's folder and name, the host folder.
TEST(WindowsE2e, PathsWithNonAsciiLetters) {
    Sandbox box;
    // The letters are written as escapes so that the test does not depend on the encoding the
    // compiler assumes for this file. They mix Latin and Cyrillic, which no single-byte Windows
    // code page holds together, so a conversion through the code page would lose some.
    const fs::path folder = box.root / L"Z\u00FCrich \u00E9t\u00E9 \u041C\u043E\u0441\u043A\u0432\u0430";
    const fs::path host = folder / L"H\u00F4te";
    fs::create_directories(host / "DATA");
    writeBytes(host / "portable.inf", "");
    fs::copy_file(STANDIN_BINARY, host / "Tiller.exe");
    // The same UTF-8 rule is tried on the content: the letter inside the string literal must come
    // out as the same two bytes, while the euro sign goes away with its comment and the space
    // before it.
    writeBytes(folder / L"pr\u00F6g.bas", "'target COM3\r\nx = \"\xC3\xA9\"\r\ny = 1 ' \xE2\x82\xAC\r\n");
    // The host folder ends in a backslash and each argument is put in quotes, so the command line
    // contains a backslash directly before a closing quote. It has to be read as part of the path,
    // or the mode would be joined to it.
    RunResult result = box.runArgs({text(folder / L"pr\u00F6g.bas"), text(host) + "\\", "Tiller"});
    EXPECT_EQ(result.status, 0u) << result.err;
    EXPECT_EQ(readBytes(folder / L"pr\u00F6g_x.bas"), "'target COM3\r\nx = \"\xC3\xA9\"\r\ny = 1\r\n");
    EXPECT_EQ(readBytes(host / "DATA" / "lineno.txt"), entries({1, 1, 2, 3}));
    const std::string expected = "Tiller.exe|\"" + text(host / "Tiller.exe") + "\" \"" +
                                 text(folder / L"pr\u00F6g_x.bas") + "\"|" + text(host) + "\n";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(folder / "started.txt") && std::chrono::steady_clock::now() < until) Sleep(20);
    Sleep(100);
    EXPECT_EQ(readBytes(folder / "started.txt"), expected);
}

// "/" is accepted in what the user gives; relative paths are taken from the current
// folder, and the target gets the output's whole path, cleaned.
TEST(WindowsE2e, ForwardSlashesAndRelativePaths) {
    Sandbox box;
    fs::create_directories(box.src / "sub");
    writeBytes(box.src / "sub" / "a.inc", "A = 1\r\n");
    writeBytes(box.src / "sub" / "b.inc", "B = 2\r\n");
    // The includes lie under src while the run's current folder is the root, which has no sub
    // folder. Finding them therefore shows that include names are taken from the source's folder.
    writeBytes(box.src / "prog.bas", "'target COM3\r\n#INCLUDE \"sub\\a.inc\"\r\n#INCLUDE \"sub/b.inc\"\r\n");
    RunResult result = box.runArgs({"src/../src/prog.bas", "host/", "Halyard"});
    EXPECT_EQ(result.status, 0u) << result.err;
    EXPECT_EQ(box.output(), crlf({"'target COM3", "", "'-------------*** Included \"sub\\a.inc\" ***-----------", "",
                                  "A = 1", "", "'-------------*** Included \"sub/b.inc\" ***-----------", "", "B = 2",
                                  ""}));
    // The host folder is made absolute but keeps the slash it was given, which is why the program
    // path reads \host/Halyard.exe. The output path has lost its src/.. part, and the working
    // folder appears as Windows reports it, with backslashes.
    EXPECT_EQ(box.started(), "Halyard.exe|\"" + text(box.root) + "\\host/Halyard.exe\" \"" +
                                 text(box.src / "prog_x.bas") + "\"|" + text(box.host) + "\n");

    RunResult missing = box.runSource("'target COM3\r\n#INCLUDE \"sub\\none.inc\"\r\n", "Halyard");
    EXPECT_EQ(missing.status, 1u);
    EXPECT_EQ(missing.err, missingIncludeText(text(box.src / "prog.bas"), 2, text(box.src) + "\\sub\\none.inc"));
}

// corvane.exe finds the Gridwright.exe beside it.
TEST(WindowsE2e, ArraysThroughTheGridwrightBesideCorvane) {
    Sandbox box;
    writeBytes(box.src / "sine.bas", readBytes(sourceDir / "examples/sine.bas"));
    RunResult result = box.run("sine.bas", "Halyard");
    EXPECT_EQ(result.status, 0u) << result.err;
    // The table files are written to the current folder of the run, here the root, and not beside
    // the source.
    EXPECT_EQ(readBytes(box.root / "z_tbl.cfg"),
              crlf({"*byte sine tbl", "' 16 steps of one period, 0 to 255", "128, 177, 218, 245, 255, 245, 218, 177",
                    "128,  79,  38,  11,   1,  11,  38,  79"}));
    const std::string generated = readBytes(box.root / "z_tbl.bas");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(generated.rfind("CSub tbl\r\n", 0), 0u) << generated;
    const std::string output = readBytes(box.src / "sine_x.bas");
    // Four table bytes make one word with the first byte lowest: 128, 177, 218, 245 are 80, B1,
    // DA, F5 in hex and give F5DAB180. The 16 steps thus fill the four words of the second line.
    EXPECT_NE(output.find("\r\nCSub tbl\r\n00000000\r\nF5DAB180 B1DAF5FF 0B264F80 4F260B01\r\n"),
              std::string::npos)
        << output;
}

// Without a Gridwright.exe beside it, corvane.exe takes the one on PATH, and reports a
// search that finds none.
TEST(WindowsE2e, GridwrightThroughThePathOrReportedMissing) {
    Sandbox box;
    fs::create_directories(box.root / "bin");
    fs::copy_file(CORVANE_BINARY, box.root / "bin" / "corvane.exe");
    writeBytes(box.src / "sine.bas", readBytes(sourceDir / "examples/sine.bas"));
    // box.run() would start the binary that has Gridwright.exe beside it, so the lone copy in bin
    // is started directly. The sandbox's scratch folder can serve both runs, as its two output
    // files are emptied at each start.
    auto runAlone = [&] {
        return runProgram(box.root / "bin" / "corvane.exe", {text(box.src / "sine.bas"), text(box.host) + "\\", "Halyard"},
                          box.root, box.root / "scratch");
    };
    // This run has to come before PATH is extended, and it relies on the PATH of the test machine
    // offering no Gridwright.exe.
    RunResult missing = runAlone();
    EXPECT_EQ(missing.status, 1u);
    EXPECT_NE(missing.err.find("A file referenced by an  #ARRAYINCLUDE directive cannot be found\nFile Not FOUND :z_tbl.bas\n"
                               "Gridwright could not be started: "),
              std::string::npos)
        << missing.err;

    // 32768 characters hold the longest value Windows allows for a variable, with its closing
    // null.
    wchar_t path[32768] = {};
    GetEnvironmentVariableW(L"PATH", path, 32768);
    const std::wstring gridwrightFolder = fs::path(CORVANE_BINARY).parent_path().wstring();
    // The child is started without an environment block of its own and so inherits this one. The
    // folder goes to the end, which keeps the order of the entries already there.
    SetEnvironmentVariableW(L"PATH", (std::wstring(path) + L";" + gridwrightFolder).c_str());
    RunResult found = runAlone();
    EXPECT_EQ(found.status, 0u) << found.err;
    EXPECT_EQ(readBytes(box.root / "z_tbl.bas").rfind("CSub tbl\r\n", 0), 0u);
}

// Six runs of one source at once: every working file and the output is one run's whole
// file, the same as a single run writes, and no temporary is left.
TEST(WindowsE2e, RunsAtTheSameTimeLeaveOneRunsWholeFiles) {
    Sandbox box;
    std::string source = "'target COM3\r\n";
    // The many lines make each run long enough for the six to overlap while they write the same
    // files.
    for (int i = 0; i < 20000; ++i) source += "x = " + std::to_string(i) + " ' comment\r\n";
    writeBytes(box.src / "prog.bas", source + "#PIOSTART\r\nbogus\r\n#PIOEND\r\n");
    const std::vector<std::string> args{text(box.src / "prog.bas"), text(box.host) + "\\", "Tiller"};
    // A single run supplies the reference contents, so the test stops here if it goes wrong. The
    // bogus PIO line makes 2 the right status and gives PasmErrors.txt an error to hold.
    ASSERT_EQ(box.runArgs(args).status, 2u);
    const fs::path data = box.host / "DATA";
    const std::string lineMap = readBytes(data / "lineno.txt"), errors = readBytes(data / "PasmErrors.txt"),
                      output = box.output();
    // An empty reference would also match an empty result, and the comparison at the end would
    // then prove nothing.
    ASSERT_FALSE(lineMap.empty());

    std::vector<StartedRun> runs;
    for (int i = 0; i < 6; ++i) {
        // Each run needs its own scratch folder, since otherwise all six would write their output
        // streams into the same two files.
        const fs::path scratch = box.root / "scratch" / std::to_string(i);
        fs::create_directories(scratch);
        runs.push_back(startProgram(CORVANE_BINARY, args, box.root, scratch));
    }
    // Waiting begins only after all six have been started; waiting inside the loop above would run
    // them one after another.
    for (StartedRun& run : runs) {
        const RunResult result = waitFor(run);
        EXPECT_EQ(result.status, 2u) << result.err;
    }
    EXPECT_EQ(readBytes(data / "lineno.txt"), lineMap);
    EXPECT_EQ(readBytes(data / "PasmErrors.txt"), errors);
    EXPECT_EQ(box.output(), output);
    for (const fs::path& folder : {data, box.src})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().wstring().starts_with(L".corvane-")) << text(entry.path());
}

TEST(WindowsE2e, EntriesThatAreNoRegularFile) {
    Sandbox box;
    // The folder carries a .bas name, so the name alone does not give it away. The report is that
    // of a missing file with the reason added as a fourth line.
    fs::create_directories(box.src / "folder.bas");
    RunResult folder = box.run("folder.bas", "Halyard");
    EXPECT_EQ(folder.status, 1u);
    EXPECT_EQ(folder.err, fatalConsoleText({"The passed Halyard .bas file cannot be opened",
                                            "File Not FOUND :" + text(box.src / "folder.bas"),
                                            "Check that the Halyard Action menu is passing the correct parameters",
                                            "Is a directory"}));
    // run() would put the src folder in front of the name, so the bare device name is passed
    // through runArgs(). NUL can be opened like a file, which is why it has to be refused by its
    // kind.
    RunResult device = box.runArgs({"NUL", text(box.host) + "\\", "Halyard"});
    EXPECT_EQ(device.status, 1u);
    EXPECT_NE(device.err.find("Not a regular file"), std::string::npos) << device.err;
}

TEST(WindowsE2e, HelpAndVersionOnStandardOutput) {
    Sandbox box;
    RunResult help = box.runArgs({"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_NE(help.out.find("HOSTFOLDER\\Tiller.exe"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("%USERPROFILE%\\AppData\\Local\\Halyard5\\"), std::string::npos) << help.out;
    RunResult version = box.runArgs({"-V"});
    EXPECT_EQ(version.status, 0u);
    EXPECT_EQ(version.out, "Corvane version 5.12 - 19 Jan 2023\n");
}

}  // namespace
