/*
 * Runs the driver from start to finish in memory and checks what it leaves behind: exit status,
 * files, windows, started programs and console text. A test seeds files or switches on a failure
 * in the recording platform, calls runWith or runOnce, then reads the recorded state. That state
 * piles up over the runs of one test, so table-driven cases build their own RunHarness for each
 * row. Fatal reports are compared by line index: version, heading and a blank line take 0 to 2, so
 * the first message line is at 3.
 */
#include "driver/run_once.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "backends/recording/recording.h"
#include "run_harness.h"

namespace corvane {
namespace {

// With the harness as a base, test bodies reach files(), runWith and recording directly.
// GoogleTest builds a new object for each test, so none sees the files or windows of another.
class WholeRun : public ::testing::Test, public RunHarness {};

TEST_F(WholeRun, FatalWindowLayoutAndLines) {
    // One parameter short: the report counts the two that came and still prints a line for the
    // third, left blank after "3rd is ".
    EXPECT_EQ(runOnce(recording.platform, {"a", "b"}), 1);
    ASSERT_EQ(recording.ui.windows.size(), 1u);
    const ReportWindow& window = recording.ui.windows[0];
    EXPECT_EQ(window.title, "Corvane Fatal Error !!! ");
    EXPECT_EQ(window.width, 620);
    EXPECT_EQ(window.height, 720);
    const TextView& view = window.views.at(0);
    EXPECT_EQ(view.background, (Rgb{255, 255, 0}));
    EXPECT_TRUE(view.wrap);
    // The view leaves a margin of 10 on each side: 10 + 600 + 10 gives the window's width of 620,
    // and 10 + 700 + 10 its height of 720.
    EXPECT_EQ(std::vector<int>({view.x, view.y, view.width, view.height}), std::vector<int>({10, 10, 600, 700}));
    const std::string dashes(52, '-');
    EXPECT_EQ(viewLines(view), (std::vector<std::string>{
                              "Corvane version 5.12 - 19 Jan 2023",
                              "---------------Fatal Error ------------------------",
                              "",
                              "Corvane expects 3 Parameters to be passed",
                              "Check the setup of the Action Menu in Halyard is correct.",
                              "2 is passed",
                              "1st is a",
                              "2nd is b",
                              "3rd is ",
                              "",
                              dashes,
                              "Close this window and resolve the error to continue.",
                              dashes,
                          }));
}

TEST_F(WholeRun, QuotesAreDroppedFromParameters) {
    // Quotes go wherever they stand, paired or not: /ho"st/ becomes /host/ and "Tiller loses its
    // single one. The fourth parameter is there to force the fatal report, which echoes the first
    // three after the quotes are dropped.
    EXPECT_EQ(runOnce(recording.platform, {"\"/src/prog.bas\"", "/ho\"st/", "\"Tiller", "x"}), 1);
    std::vector<std::string> lines = fatalLines();
    // Stops the test here on a short report, since the unchecked lines[8] below would read past
    // the end.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[5], "4 is passed");
    EXPECT_EQ(lines[6], "1st is /src/prog.bas");
    EXPECT_EQ(lines[7], "2nd is /host/");
    EXPECT_EQ(lines[8], "3rd is Tiller");
}

TEST_F(WholeRun, ModeIsCheckedBeforeAnyFileIsCreated) {
    // The mode is compared with its case: tiller is refused where Tiller would pass.
    EXPECT_EQ(runWith("x = 1\n", "tiller"), 1);
    EXPECT_EQ(fatalLines().at(3), "Corvane expects 3rd Parameters to be one of Tiller , Halyard or PIOCHECK ");
    EXPECT_EQ(fatalLines().at(5), "3 is passed");
    // The error file's absence shows that the run ended before opening it. count looks without
    // adding an entry, which operator[] would do.
    EXPECT_FALSE(files().files.count("/host/DATA/PasmErrors.txt"));
}

TEST_F(WholeRun, MissingDataFolderFailsAtTheFirstWorkingFile) {
    files().folders.erase("/host/DATA");
    // The file named in the message shows which one each mode opens first: lineno.txt for Tiller,
    // PasmErrors.txt for Halyard.
    EXPECT_EQ(runWith("x = 1\n", "Tiller"), 1);
    EXPECT_EQ(fatalLines().at(3), "Failed to created file /host/DATA/lineno.txt");
    EXPECT_EQ(runWith("x = 1\n", "Halyard"), 1);
    EXPECT_EQ(fatalLines().at(3), "Failed to created file /host/DATA/PasmErrors.txt");
}

TEST_F(WholeRun, MissingSource) {
    // Calls runOnce directly because runWith would add its source file first.
    EXPECT_EQ(runOnce(recording.platform, {"/src/none.bas", "/host/", "Halyard"}), 1);
    std::vector<std::string> lines = fatalLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 6),
              (std::vector<std::string>{"The passed Halyard .bas file cannot be opened", "File Not FOUND :/src/none.bas",
                                        "Check that the Halyard Action menu is passing the correct parameters"}));
}

// One row of the delivery table. No pointer may be null: the loop dereferences started and fatal
// to see whether the text is empty.
struct Outcome {
    const char* mode;
    const char* source;
    const char* started;  // the program started, or empty
    const char* fatal;    // the first message line, or empty
};

TEST_F(WholeRun, DeliveryOutcomes) {
    // A plain 'target starts Tiller in Tiller mode, and its absence is fatal only there. With
    // winbasic, Tiller mode starts nothing yet succeeds, while PIOCHECK starts Halyard, which it
    // does not do otherwise. In these literals \\\n is one backslash and then the newline, so the
    // target reads winbasic\.
    const Outcome outcomes[] = {
        {"Tiller", "x = 1\n", "", "A 'target  entry not found. Cannot send file to Tiller."},
        {"Tiller", "'target COM3\n", "/host/Tiller", ""},
        {"Tiller", "'target winbasic\\\n", "", ""},
        {"Halyard", "x = 1\n", "/host/Halyard", ""},
        {"Halyard", "'target winbasic\\\n", "/host/Halyard", ""},
        {"PIOCHECK", "x = 1\n", "", ""},
        {"PIOCHECK", "'target winbasic\\\n", "/host/Halyard", ""},
    };
    for (const Outcome& outcome : outcomes) {
        // A harness for each row, or the programs and windows recorded for earlier rows would be
        // counted again.
        RunHarness fresh;
        int status = fresh.runWith(outcome.source, outcome.mode);
        std::string context = std::string(outcome.mode) + " " + outcome.source;
        EXPECT_EQ(status, *outcome.fatal ? 1 : 0) << context;
        std::vector<std::string> lines = fresh.fatalLines();
        EXPECT_EQ(lines.empty() ? "" : lines.at(3), outcome.fatal) << context;
        // Stays empty for rows that start nothing, so the comparison below also fails on a program
        // started unexpectedly.
        std::vector<StartedProgram> expected;
        if (*outcome.started) expected.push_back({outcome.started, {"/src/prog_x.bas"}, "/host/"});
        EXPECT_EQ(fresh.recording.processes.started, expected) << context;
        // Holds for the first row too: the output file is there although the missing 'target ends
        // that run with status 1.
        EXPECT_TRUE(fresh.files().files.count("/src/prog_x.bas")) << context;
    }
}

TEST_F(WholeRun, TargetProgramMustHaveAHundredBytes) {
    // Tests both sides of the limit: 99 bytes are refused and 100 accepted. The harness gives its
    // programs 120, so other tests stay clear of it.
    files().files["/host/Tiller"] = std::string(99, '#');
    EXPECT_EQ(runWith("'target COM3\n", "Tiller"), 1);
    EXPECT_EQ(fatalLines().at(3), "Failed To find Tiller target: /host/Tiller");
    EXPECT_EQ(fatalLines().at(4), "Check the path is set correctly in tyhe Halyard Action menu");
    files().files["/host/Tiller"] = std::string(100, '#');
    EXPECT_EQ(runWith("'target COM3\n", "Tiller"), 0);
}

// A start that fails is the missing target's report with the reason as one more line.
TEST_F(WholeRun, TargetThatCannotBeStartedIsFatal) {
    // The program file itself is present and long enough, so the start alone fails. The setting
    // stays on for the second run below.
    recording.processes.startFailure = "Permission denied";
    EXPECT_EQ(runWith("'target COM3\n", "Tiller"), 1);
    const std::vector<std::string> lines = fatalLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 6),
              (std::vector<std::string>{"Failed To find Tiller target: /host/Tiller",
                                        "Check the path is set correctly in tyhe Halyard Action menu",
                                        "It could not be started: Permission denied"}));
    // fatalLines keeps the last fatal window, so the checks below read this run's report and not
    // the one before.
    EXPECT_EQ(runWith("'target winbasic\\\n", "Halyard"), 1);
    EXPECT_EQ(fatalLines().at(3), "Failed To find Halyard target: /host/Halyard");
    EXPECT_EQ(fatalLines().at(5), "It could not be started: Permission denied");
}

// A working file under which stands the source or a file it includes, under whatever
// name, ends the run before anything is truncated; the reason is one more line.
TEST_F(WholeRun, WorkingFileThatIsAFileTheRunReadsIsFatal) {
    struct Case {
        const char* name;
        const char* workingFile;
        const char* source;
        const char* reason;
    };
    // The debug log rows need #DEBUG to bring Corvane.txt into play. In the last row the include
    // stands under #IFDEF NO, a name the source never defines, and still counts as a file the run
    // reads.
    const Case cases[] = {
        {"source as the line map", "lineno.txt", "x = 1\n", "The file is the source being processed"},
        {"source as the error file", "PasmErrors.txt", "x = 1\n", "The file is the source being processed"},
        {"source as the debug log", "Corvane.txt", "#DEBUG\nx = 1\n", "The file is the source being processed"},
        {"include as the error file", "PasmErrors.txt", "#INCLUDE \"inc.bas\"\n", "The file is included by the source"},
        {"include as the debug log", "Corvane.txt", "#DEBUG\n#IFDEF NO\n#INCLUDE inc.bas\n#ENDIF\n",
         "The file is included by the source"},
    };
    for (const Case& c : cases) {
        RunHarness fresh;
        const std::string working = std::string("/host/DATA/") + c.workingFile;
        // The expected reason also picks the link's end: a text with "included" points the working
        // file at inc.bas, the others at prog.bas.
        const bool include = std::string(c.reason).find("included") != std::string::npos;
        fresh.files().addFile("/src/inc.bas", "y = 2\n");
        // Makes the working file's path a second name for the source or include, so opening it for
        // writing would destroy that text.
        fresh.files().links[working] = include ? "/src/inc.bas" : "/src/prog.bas";
        EXPECT_EQ(fresh.runWith(c.source, "Tiller"), 1) << c.name;
        const std::vector<std::string> lines = fresh.fatalLines();
        ASSERT_GE(lines.size(), 5u) << c.name;
        EXPECT_EQ(lines.at(3), "Failed to created file " + working) << c.name;
        EXPECT_EQ(lines.at(4), c.reason) << c.name;
        // The source and the include must come through unchanged, which shows that the refusal
        // came before any truncation.
        EXPECT_EQ(fresh.files().files["/src/prog.bas"], c.source) << c.name;
        EXPECT_EQ(fresh.files().files["/src/inc.bas"], "y = 2\n") << c.name;
    }
}

TEST_F(WholeRun, WinBasicTargetNeedsTheHostEditorOutsideTillerMode) {
    files().files.erase("/host/Halyard");
    EXPECT_EQ(runWith("'target winbasic\\\n", "PIOCHECK"), 1);
    EXPECT_EQ(fatalLines().at(3), "Failed To find Halyard target: /host/Halyard");
    // A folder of the right name does not pass for the program.
    files().addFolder("/host/Halyard");
    EXPECT_EQ(runWith("x = 1\n", "Halyard"), 1);
    // The program named in the message follows the 'target line, not the mode: in Halyard mode
    // winbasic gives "Halyard target" and a source without it "Tiller target", both with the path
    // /host/Halyard.
    EXPECT_EQ(fatalLines().at(3), "Failed To find Tiller target: /host/Halyard");
}

TEST_F(WholeRun, UnwritableOutputIsFatalAndStartsNothing) {
    files().readOnly.insert("/src/prog_x.bas");
    EXPECT_EQ(runWith("'target COM3\n", "Tiller"), 1);
    EXPECT_EQ(fatalLines().at(3), " cant open /src/prog_x.bas");
    EXPECT_EQ(fatalLines().at(4), "Permission denied");
    // The target program is present, so only the failed output can have kept it from starting.
    EXPECT_TRUE(recording.processes.started.empty());
}

TEST_F(WholeRun, PioCheckWindowInPioCheckMode) {
    // Text left by an earlier run, which must not turn up in the window: the report view is
    // expected to be empty at the end.
    files().addFile("/host/DATA/PasmErrors.txt", "old report");
    EXPECT_EQ(runWith("x = 1\n", "PIOCHECK"), 0);
    ASSERT_EQ(recording.ui.windows.size(), 1u);
    const ReportWindow& window = recording.ui.windows[0];
    EXPECT_EQ(window.kind, WindowKind::PioCheck);
    EXPECT_EQ(window.title,
              "PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To clipboard ***");
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 960);
    ASSERT_EQ(window.views.size(), 2u);
    EXPECT_EQ(viewLines(window.views[0]), std::vector<std::string>{std::string(34, ' ') + "!!!!!!!  No errors !!!!!!"});
    EXPECT_EQ(window.views[0].background, (Rgb{0, 255, 0}));
    EXPECT_EQ(std::vector<int>({window.views[1].width, window.views[1].height}), std::vector<int>({1016, 930}));
    EXPECT_EQ(window.views[1].background, (Rgb{255, 255, 207}));
    EXPECT_FALSE(window.views[1].wrap);
    EXPECT_TRUE(window.views[1].content.empty());
}

TEST_F(WholeRun, NarrowDisplayGivesANarrowCheckWindow) {
    // On a display of 800 by 600 the window shrinks from 1024 by 960 to 800 by 480, taking the
    // full width but staying below the display's height.
    recording.ui.display = {800, 600};
    runWith("x = 1\n", "PIOCHECK");
    // The status is not checked here, so at() is what turns a missing window into a test failure
    // instead of an invalid read.
    EXPECT_EQ(recording.ui.windows.at(0).width, 800);
    EXPECT_EQ(recording.ui.windows.at(0).height, 480);
}

TEST_F(WholeRun, DebugLogWindowFollowsTheRun) {
    // Without PIO errors Halyard mode shows no check window, so the log asked for by #DEBUG is the
    // only one.
    EXPECT_EQ(runWith("#DEBUG\nx = 1\n", "Halyard"), 0);
    ASSERT_EQ(recording.ui.windows.size(), 1u);
    const ReportWindow& window = recording.ui.windows[0];
    EXPECT_EQ(window.kind, WindowKind::DebugLog);
    EXPECT_EQ(window.title, "Corvane Debug Log");
    EXPECT_EQ(std::vector<int>({window.width, window.height}), std::vector<int>({1000, 768}));
    EXPECT_EQ(viewLines(window.views.at(0)), (std::vector<std::string>{"Corvane version 5.12 - 19 Jan 2023",
                                                                  "/host/DATA/Corvane.txt Opened"}));
}

TEST_F(WholeRun, CheckWindowComesBeforeTheDebugLogWindow) {
    runWith("#DEBUG\n", "PIOCHECK");
    ASSERT_EQ(recording.ui.windows.size(), 2u);
    EXPECT_EQ(recording.ui.windows[0].kind, WindowKind::PioCheck);
    EXPECT_EQ(recording.ui.windows[1].kind, WindowKind::DebugLog);
}

TEST_F(WholeRun, EspClipboardStartsTheOutputOver) {
    EXPECT_EQ(runWith("'target COM3\n  a = 1\n#ESP_CLIPBOARD\n  b = 2\n", "Tiller"), 0);
    EXPECT_EQ(output(), "'#ESP_CLIPBOARD\r\n'target COM3\r\na = 1\r\n'#ESP_CLIPBOARD\r\nb = 2\r\n");
    // Builds a four-byte entry, low byte first: entry(3) is 03 00 00 00. The braces list single
    // characters, so the zero bytes are kept.
    auto entry = [](char n) { return std::string{n, 0, 0, 0}; };
    // The leading 3 is the source line of the directive that now opens the output. Then come 1
    // twice, 2, 3 and 4 from the reading that starts over.
    EXPECT_EQ(files().files["/host/DATA/lineno.txt"], entry(3) + entry(1) + entry(1) + entry(2) + entry(3) + entry(4));
}

TEST_F(WholeRun, EndCodeStopsTheReading) {
    EXPECT_EQ(runWith("a = 1\n#ENDCODE\nb = 2\n", "Halyard"), 0);
    // Neither #ENDCODE itself nor anything after it reaches the output.
    EXPECT_EQ(output(), "a = 1\r\n");
}

TEST_F(WholeRun, LineMapHoldsOneEntryPerWrittenLine) {
    EXPECT_EQ(runWith("'target COM3\r\na\r\nb\r\n\r\nc\r\n", "Tiller"), 0);
    auto entry = [](char n) { return std::string{n, 0, 0, 0}; };
    EXPECT_EQ(files().files["/host/DATA/lineno.txt"], entry(1) + entry(1) + entry(2) + entry(3) + entry(5));
    EXPECT_EQ(files().files["/host/DATA/PasmErrors.txt"], "");
}

// Without a window backend every report is rendered by the console backend, the fatal
// report and the information box on standard error, the others on standard output.
// A working file that a full disk cuts short is reported with the reason before anything
// is started or shown, and the file of the run before stays as it was.
TEST_F(WholeRun, FullDataFolderIsReportedBeforeAnythingStarts) {
    struct Case {
        const char* mode;
        const char* source;
        const char* workingFile;
    };
    // Each source makes its working file outgrow the 12 bytes allowed below. Four source lines at
    // four bytes an entry, for instance, already need 16 in lineno.txt.
    const Case cases[] = {
        {"Tiller", "'target COM3\nx = 1\ny = 2\nz = 3\n", "lineno.txt"},
        {"PIOCHECK", "#PIOSTART\nbogus\n#PIOEND\n", "PasmErrors.txt"},
        {"Halyard", "#DEBUG\n#PIOSTART\n.program blink\n.wrap_target\nset pins 1\n#PIOEND\n", "Corvane.txt"},
    };
    for (const Case& c : cases) {
        RunHarness full;
        const std::string working = std::string("/host/DATA/") + c.workingFile;
        full.files().addFile(working, "of the run before");
        full.files().spaceLeft[working] = 12;
        EXPECT_EQ(full.runWith(c.source, c.mode), 1) << c.mode;
        const std::vector<std::string> lines = full.fatalLines();
        ASSERT_GE(lines.size(), 5u) << c.mode;
        EXPECT_EQ(lines.at(3), "Failed to created file " + working) << c.mode;
        EXPECT_EQ(lines.at(4), "No space left on device") << c.mode;
        // The old text must be whole: neither emptied at opening nor overwritten by the part that
        // still fitted.
        EXPECT_EQ(full.files().files[working], "of the run before") << c.mode;
        EXPECT_TRUE(full.recording.processes.started.empty()) << c.mode;
        EXPECT_EQ(full.recording.ui.windows.size(), 1u) << c.mode;  // the fatal report alone
    }
}

// Every reading reads the text the first one read: the source removed or changed after
// it is read changes nothing, with a second reading for the PIO block and a restart.
TEST_F(WholeRun, TheSourceIsReadOncePerRun) {
    const std::string source = "#ESP_CLIPBOARD\nprint 1\n#PIOSTART\nset pins 1\n#PIOEND\nprint 2\n";
    RunHarness plain;
    // This run's output is the reference for the changed ones, so the test cannot go on if it
    // fails.
    ASSERT_EQ(plain.runWith(source, "Halyard"), 0);
    const std::function<void(MemoryFileSystem&)> changes[] = {
        [](MemoryFileSystem& files) { files.files.erase("/src/prog.bas"); },
        [](MemoryFileSystem& files) { files.files["/src/prog.bas"] = "print 3\n"; },
    };
    for (const auto& change : changes) {
        RunHarness changed;
        int reads = 0;
        changed.files().afterRead = [&](const std::string& path) {
            // The path is tested first, so reads counts the source alone, and the change is made
            // once, right after the first reading.
            if (path == "/src/prog.bas" && ++reads == 1) change(changed.files());
        };
        EXPECT_EQ(changed.runWith(source, "Halyard"), 0);
        // One read proves both that the change really took place and that the later passes did not
        // go back to the file.
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(changed.output(), plain.output());
    }
}

TEST_F(WholeRun, HostFolderWithoutItsSeparatorGetsOne) {
    // Adds the source by hand, because runWith passes the host folder with its separator already
    // in place.
    files().addFile("/src/prog.bas", "'target COM3\n");
    EXPECT_EQ(runOnce(recording.platform, {"/src/prog.bas", "/host", "Tiller"}), 0);
    ASSERT_EQ(recording.processes.started.size(), 1u);
    EXPECT_EQ(recording.processes.started[0], (StartedProgram{"/host/Tiller", {"/src/prog_x.bas"}, "/host/"}));
    EXPECT_TRUE(files().files.count("/host/DATA/lineno.txt"));
}

// An exhausted memory or any other failure the run did not foresee ends in the fatal
// report with the reason, status 1, and the working files as far as they were written.
TEST_F(WholeRun, UnexpectedFailuresEndInTheFatalReport) {
    const std::pair<std::function<void()>, const char*> failures[] = {
        {[] { throw std::bad_alloc(); }, "Out of memory"},
        {[] { throw std::runtime_error("the disk went away"); }, "the disk went away"},
    };
    for (const auto& [fail, message] : failures) {
        RunHarness run;
        run.files().addFile("/src/inc.bas", "y = 2\n");
        run.files().afterRead = [&](const std::string& path) {
            if (path == "/src/inc.bas") fail();
        };
        EXPECT_EQ(run.runWith("'target COM3\nx = 1\n#INCLUDE inc.bas\n", "Tiller"), 1) << message;
        // The first message line is the reason itself: fixed words for bad_alloc, the exception's
        // own text for the runtime_error.
        EXPECT_EQ(run.fatalLines().at(3), message);
        // Three entries, 1, 1 and 2, cover the lines before the failure. The length of 12 is
        // needed because the literal holds zero bytes, at the first of which a plain conversion
        // would stop.
        EXPECT_EQ(run.files().files["/host/DATA/lineno.txt"], std::string("\x01\0\0\0\x01\0\0\0\x02\0\0\0", 12))
            << message;
        EXPECT_TRUE(run.recording.processes.started.empty()) << message;
    }
}

TEST_F(WholeRun, WithoutWindowsTheReportsGoToTheConsole) {
    recording.ui.windowsAvailable = false;
    EXPECT_EQ(runWith("'target winbasic\\\n#DEBUG\nprint 1\n", "Tiller"), 0);
    // The information box becomes one line on standard error, and the run still ends with status
    // 0.
    EXPECT_EQ(recording.consoleErr.str(), "Information: WinBasic window not found. Please open WinBasic and retry.\n");
    EXPECT_EQ(recording.consoleOut.str(), "Corvane Debug Log\nCorvane version 5.12 - 19 Jan 2023\n"
                                          "/host/DATA/Corvane.txt Opened\n");

    RunHarness check;
    check.recording.ui.windowsAvailable = false;
    // Errors in the PIO source give status 2, apart from the 1 of a fatal report.
    EXPECT_EQ(check.runWith("#PIOSTART\nbogus\n#PIOEND\n", "PIOCHECK"), 2);
    const std::string report = check.recording.consoleOut.str();
    // Compares only the beginning: title, the banner with its 22 spaces of indent, and the first
    // report line. What follows is left open.
    EXPECT_TRUE(report.starts_with("PIO Check Output - (V5.12 - 19 Jan 2023)    *** Select And CTRL+C To copy To "
                                   "clipboard ***\n" + std::string(22, ' ') +
                                   "!!!!!!!  1 error(s) to be resolved  !!!!!!\nbogus\n"))
        << report;

    RunHarness fatal;
    fatal.recording.ui.windowsAvailable = false;
    EXPECT_EQ(runOnce(fatal.recording.platform, {"a"}), 1);
    EXPECT_TRUE(fatal.recording.consoleErr.str().starts_with(
        "Corvane version 5.12 - 19 Jan 2023\n---------------Fatal Error ------------------------\n\n"
        "Corvane expects 3 Parameters to be passed\n"));
    EXPECT_TRUE(fatal.recording.ui.windows.empty());
}

// The rest of the source stays commented out, as the user may mean it, but the run says so:
// a warning for editors and a line in the report, and the status stays 0.
TEST_F(WholeRun, ABlockCommentNeverClosedIsKeptWithAWarning) {
    const std::string source = "a = 1\n/* the rest\nb = 2\n";
    const std::string warning = "/src/prog.bas:2: warning: block comment opened here is never closed\n";
    EXPECT_EQ(runWith(source, "Halyard"), 0);
    // From the opening line on, each line is kept behind an apostrophe, so b = 2 is in the output
    // but commented out.
    EXPECT_EQ(output(), "a = 1\r\n'/* the rest\r\n'b = 2\r\n");
    EXPECT_EQ(recording.consoleErr.str(), warning);
    EXPECT_TRUE(recording.ui.windows.empty());

    RunHarness check;
    EXPECT_EQ(check.runWith(source + "#PIOSTART\nnop\n#PIOEND\n", "PIOCHECK"), 0);
    ASSERT_EQ(check.recording.ui.windows.size(), 1u);
    EXPECT_EQ(check.recording.ui.windows[0].diagnostics, warning);
    // The report words the warning its own way, with the line number but no path, and ends it with
    // CR LF.
    EXPECT_NE(check.files().files["/host/DATA/PasmErrors.txt"].find(
                  "Warning: line 2: block comment opened here is never closed\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace corvane
