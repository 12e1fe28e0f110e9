/*
 * Checks how #INCLUDE finds a file, reads it and puts its lines into the output, mostly through
 * whole runs on in-memory files. IncludeRun sets up the host folder, runWith stores a source and
 * starts the run, and the tests then compare the exit code, output file, line map or fatal
 * message. Two tests work on a Run directly instead: one compares the collected include paths with
 * a plain line-by-line search, the other sets the library state by hand. Include files have to be
 * added before runWith, because the run has finished when it returns.
 */
#include "preproc/include.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "backends/recording/recording.h"
#include "core/text.h"
#include "driver/run_once.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// The name appears as spelt in the directive, quotes included. Outside Tiller mode the expected
// texts add an empty line after the marker and another after the file's lines, the latter being
// the emptied directive line itself.
const std::string marker(const std::string& name) {
    return "'-------------*** Included " + name + " ***-----------\r\n";
}

// One line map entry: four bytes with the line number in the lowest one, so the helper suits only
// the small numbers used here. The brace form keeps the zero bytes, which a plain C string would
// end at.
std::string entry(int n) { return std::string{static_cast<char>(n), 0, 0, 0}; }

// A whole run in memory: source /src/prog.bas, host folder /host/ with portable.inf.
struct IncludeRun {
    IncludeRun() {
        files().addFile("/host/portable.inf", "");
        files().addFolder("/host/DATA");
        files().addFile("/host/Tiller", std::string(120, '#'));
        files().addFile("/host/Halyard", std::string(120, '#'));
    }
    MemoryFileSystem& files() { return recording.files; }
    // Returns the exit code, 0 for a finished run and 1 for a missing include file. With another
    // sourcePath the output goes beside that source, so output() does not find it.
    int runWith(const std::string& source, const std::string& mode, const std::string& sourcePath = "/src/prog.bas") {
        files().addFile(sourcePath, source);
        return runOnce(recording.platform, {sourcePath, "/host/", mode});
    }
    // Indexing adds an empty entry when the run wrote no such file. Tests that expect no output
    // therefore count the key instead of calling this.
    std::string output() { return files().files["/src/prog_x.bas"]; }
    std::string lineMap() { return files().files["/host/DATA/lineno.txt"]; }
    // Returns the heading and the detail line of the first fatal error window, or an empty list
    // when there is none, in which case at(1) in a test throws and fails it.
    std::vector<std::string> fatalMessage() {
        for (const ReportWindow& window : recording.ui.windows)
            if (window.kind == WindowKind::FatalError) {
                const std::vector<std::string> lines = viewLines(window.views.at(0));
                // The end of the range is exclusive, so this takes the lines at index 3 and 4; the
                // view needs at least five lines.
                return {lines.begin() + 3, lines.begin() + 5};
            }
        return {};
    }

    RecordingPlatform recording;
};

// A comment line, an empty line and a trailing comment let the two modes differ: Halyard passes on
// all four lines, Tiller only "a = 1" and "b = 2".
const std::string utilFile = "a = 1\r\n' note\r\n\r\nb = 2 ' two\r\n";

TEST(Include, QuotedNameInHalyardMode) {
    IncludeRun run;
    run.files().addFile("/src/util.inc", utilFile);
    EXPECT_EQ(run.runWith("x = 0\n#INCLUDE \"util.inc\"\ny = 3\n", "Halyard"), 0);
    EXPECT_EQ(run.output(), "x = 0\r\n" + marker("\"util.inc\"") + "\r\n" + utilFile + "\r\ny = 3\r\n");
}

// Every #INCLUDE of a path, in both readings, takes the text first read: a file changed
// or removed meanwhile neither mixes two texts into one output nor stops the run.
TEST(Include, AFileIsReadOnceForEveryIncludeOfItInBothReadings) {
    const std::string source = "#INCLUDE util.inc\n#PIOSTART\nnop\n#PIOEND\n#INCLUDE util.inc\n";
    IncludeRun plain;
    plain.files().addFile("/src/util.inc", utilFile);
    // The unchanged run supplies the expected output, so the comparison below means nothing if it
    // fails.
    ASSERT_EQ(plain.runWith(source, "Halyard"), 0);
    const std::function<void(MemoryFileSystem&)> changes[] = {
        [](MemoryFileSystem& files) { files.files.erase("/src/util.inc"); },
        [](MemoryFileSystem& files) { files.files["/src/util.inc"] = "c = 3\r\n"; },
    };
    for (const auto& change : changes) {
        IncludeRun changed;
        changed.files().addFile("/src/util.inc", utilFile);
        int reads = 0;
        // The change is made right after the first read of the file. Any further read would then
        // see it, and would also raise the count above 1; reads of other paths are not counted.
        changed.files().afterRead = [&](const std::string& path) {
            if (path == "/src/util.inc" && ++reads == 1) change(changed.files());
        };
        EXPECT_EQ(changed.runWith(source, "Halyard"), 0);
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(changed.output(), plain.output());
    }
}

// The include lines found from the places of the key are the lines that begin with it.
TEST(Include, PathsOfTheSourceAreThoseOfItsIncludeLines) {
    // Joined at random, these give lines that begin with the key in any letter case, lines that
    // only contain it, cut keys and all three kinds of line end.
    const char* const pieces[] = {"#INCLUDE a", "#include b", "  #Include c", "x #INCLUDE d", "#INC", "\r\n", "\n",
                                  "\r",         " ",          "e",            "#INCLUDEf",   "##INCLUDE g"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int n = 0; n < 2000; ++n) {
        RecordingPlatform recording;
        corvane::Run run(recording.platform);
        run.state.sourceFolder = "/src/";
        for (auto count = random() % 12; count > 0; --count) run.reading.sourceText += pieces[random() % std::size(pieces)];
        // Starting at 1 changes what the first line is: "##INCLUDE g" becomes an include line and
        // "#INCLUDE a" stops being one. The minimum keeps the position inside an empty text.
        run.reading.sourcePos = random() % 2 == 0 ? 0 : std::min<std::size_t>(1, run.reading.sourceText.size());
        std::vector<std::string> expected;
        const std::string_view text = run.reading.sourceText;
        // The loop has no step of its own because lineAt moves pos past the line it returns.
        for (std::size_t pos = run.reading.sourcePos; pos < text.size();)
            if (const std::string_view line = lineAt(text, pos); beginsWith(line, "#INCLUDE"))
                expected.push_back("/src/" + wordOf(normalizeSpaces(line), 2));
        // The result is expected in order and without repeats; unique drops only neighbouring
        // duplicates, so the sort has to come first.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(includePathsOfSource(run), expected) << run.reading.sourceText;
    }
}

TEST(Include, TillerModeKeepsCodeLinesUnderTheNumberOfTheIncludeLine) {
    IncludeRun run;
    run.files().addFile("/src/util.inc", utilFile);
    EXPECT_EQ(run.runWith("'target COM3\n  #include   util.inc  \ny = 3\n", "Tiller"), 0);
    EXPECT_EQ(run.output(), "'target COM3\r\na = 1\r\nb = 2\r\ny = 3\r\n");
    // The map begins with two entries of 1 for the 'target line. Both kept lines of the file carry
    // 2, the line of the directive, and "y = 3" keeps its own number 3, so included lines do not
    // shift the count.
    EXPECT_EQ(run.lineMap(), entry(1) + entry(1) + entry(2) + entry(2) + entry(3));
}

TEST(Include, TillerModeWithKeptCommentsWritesTheMarker) {
    IncludeRun run;
    run.files().addFile("/src/util.inc", "a = 1\r\n' note\r\n");
    EXPECT_EQ(run.runWith("'target COM3\n#KEEPCOMMENTS\n#INCLUDE util.inc\n", "Tiller"), 0);
    EXPECT_EQ(run.output(), "'target COM3\r\n" + marker("util.inc") + "a = 1\r\n' note\r\n");
    EXPECT_EQ(run.lineMap(), entry(1) + entry(1) + entry(3) + entry(3) + entry(3));
}

// Include files are read like the source: a byte-order mark is dropped, a line ends at
// CR, LF or CR LF, the last line needs no line end, and bytes are passed on as they are.
TEST(Include, FileIsReadLikeTheSource) {
    struct Case {
        std::string file;
        std::string lines;
    };
    // The first literal is split after the byte-order mark because the hex escape would otherwise
    // take in the following "a". In the fourth case CR LF counts as one line end, so the text
    // gives "a", two empty lines and "b".
    const Case cases[] = {
        {"\xEF\xBB\xBF" "a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb\rc", "a\r\nb\r\nc\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\n\r\n\nb\r", "a\r\n\r\n\r\nb\r\n"},
        {"bad \xFF\xC3 bytes\n", "bad \xFF\xC3 bytes\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        IncludeRun run;
        run.files().addFile("/src/u.inc", c.file);
        EXPECT_EQ(run.runWith("#INCLUDE u.inc\n", "Halyard"), 0);
        EXPECT_EQ(run.output(), marker("u.inc") + "\r\n" + c.lines + "\r\n") << c.file;
    }
}

// The name is word 2 of the line: quotes are dropped only to find the file, and a name
// is cut at its first space.
TEST(Include, NameAndThePathLookedFor) {
    struct Case {
        std::string line;
        std::string missingPath;  // of the fatal message
    };
    // A tab does not separate words, so the last line has no word 2 and, like a bare "#INCLUDE",
    // leads to the source folder itself. Quotes in the middle of a name are dropped as well.
    const Case cases[] = {
        {"#INCLUDE \"my file.inc\"", "/src/my file.inc"},
        {"#INCLUDE my file.inc", "/src/my"},
        {"#INCLUDE \"lib/\"x\".inc\"", "/src/lib/x.inc"},
        {"#INCLUDE /abs/x.inc", "/src//abs/x.inc"},
        {"#INCLUDE", "/src/"},
        {"#INCLUDE\tx.inc", "/src/"},
    };
    for (const Case& c : cases) {
        IncludeRun run;
        // This file exists so that the "/abs/x.inc" case proves the name is still appended to the
        // source folder rather than used as an absolute path.
        run.files().addFile("/abs/x.inc", "x\n");
        EXPECT_EQ(run.runWith(c.line + "\n", "Halyard"), 1) << c.line;
        EXPECT_EQ(run.fatalMessage(), (std::vector<std::string>{
                                          "A file referenced by an  #INCLUDE directive cannot be found",
                                          "File Not FOUND :" + c.missingPath}))
            << c.line;
        // A missing include must stop the run before an output file is created.
        EXPECT_FALSE(run.files().files.count("/src/prog_x.bas")) << c.line;
    }
}

TEST(Include, FolderNamedLikeTheFileIsMissing) {
    IncludeRun run;
    run.files().addFolder("/src/util.inc");
    EXPECT_EQ(run.runWith("#INCLUDE util.inc\n", "Tiller"), 1);
    EXPECT_EQ(run.fatalMessage().at(1), "File Not FOUND :/src/util.inc");
    EXPECT_FALSE(run.files().files.count("/src/prog_x.bas"));
}

// A relative source path is taken from the folder the run started in, once.
TEST(Include, RelativeSourceFolder) {
    IncludeRun run;
    run.files().addFile("progs/util.inc", "a = 1\n");
    // Taking the folder twice would look for progs/progs/util.inc and end with 1.
    EXPECT_EQ(run.runWith("#INCLUDE util.inc\n", "Halyard", "progs/prog.bas"), 0);
    EXPECT_EQ(run.files().files["progs/prog_x.bas"], marker("util.inc") + "\r\na = 1\r\n\r\n");
}

// Included lines take no directive test: they define nothing and include nothing.
TEST(Include, IncludedLinesAreNotDirectives) {
    IncludeRun run;
    run.files().addFile("/src/util.inc", "#DEFINE X\n#INCLUDE other.inc\n#IFNDEF X\n");
    // If included lines acted as directives, the missing other.inc would stop the run and the
    // defined X would let "hidden" through. The two empty lines at the end of the expected text
    // belong to the source's own "#INCLUDE" and "#ENDIF".
    EXPECT_EQ(run.runWith("#INCLUDE util.inc\n#IFDEF X\nhidden\n#ENDIF\n", "Halyard"), 0);
    EXPECT_EQ(run.output(), marker("util.inc") + "\r\n#DEFINE X\r\n#INCLUDE other.inc\r\n#IFNDEF X\r\n\r\n\r\n");
}

TEST(Include, InsideAnInactiveBlockTheFileIsReadButDropped) {
    IncludeRun run;
    run.files().addFile("/src/util.inc", "a = 1\n");
    EXPECT_EQ(run.runWith("#IFDEF X\n#INCLUDE util.inc\n#ENDIF\n", "Halyard"), 0);
    // The only line left is the empty one of "#ENDIF"; marker and file text are both dropped.
    EXPECT_EQ(run.output(), "\r\n");

    IncludeRun missing;
    EXPECT_EQ(missing.runWith("#IFDEF X\n#INCLUDE none.inc\n#ENDIF\n", "Halyard"), 1);
    EXPECT_EQ(missing.fatalMessage().at(1), "File Not FOUND :/src/none.inc");
}

TEST(Include, PassIncludesPassesTheDirectiveOn) {
    IncludeRun halyard;
    // The file none.inc does not exist, so the result 0 shows that a directive passed on is not
    // looked up.
    EXPECT_EQ(halyard.runWith("#PASSINCLUDES\n  #INCLUDE \"none.inc\"\n", "Halyard"), 0);
    EXPECT_EQ(halyard.output(), "\r\n  #INCLUDE \"none.inc\"\r\n\r\n");

    IncludeRun tiller;
    EXPECT_EQ(tiller.runWith("'target COM3\n#PASSINCLUDES\n#INCLUDE none.inc\n", "Tiller"), 0);
    EXPECT_EQ(tiller.output(), "'target COM3\r\n'#INCLUDE none.inc\r\n");
    EXPECT_EQ(tiller.lineMap(), entry(1) + entry(1) + entry(3));
}

// Inside a library section the include counts only for the section being loaded, or
// when library sections are kept.
TEST(Include, LibraryCheck) {
    struct Case {
        int section, load;
        bool noLibrary;
        bool expanded;
    };
    // The include is expanded if the section is 0, the section equals the load, or noLibrary is
    // set. With section 0 the load does not matter, as {0, 2} shows; {2, 1} fails all three tests.
    const Case cases[] = {
        {0, 0, false, true}, {0, 2, false, true}, {1, 1, false, true}, {1, 0, true, true},
        {1, 0, false, false}, {2, 1, false, false}, {3, 1, false, false},
    };
    for (const Case& c : cases) {
        RecordingPlatform recording;
        recording.files.addFile("/src/util.inc", "a = 1\n");
        corvane::Run run{recording.platform};
        run.state.sourceFolder = "/src/";
        run.library.librarySection = c.section;
        run.library.libraryLoad = c.load;
        run.directives.noLibrary = c.noLibrary;
        run.lineText = "#INCLUDE util.inc";
        // Called directly, so the section state set above stays as it is and the output holds only
        // what the expansion writes.
        expandIncludeDirective(run);
        std::string context = std::to_string(c.section) + " " + std::to_string(c.load) + " " + std::to_string(c.noLibrary);
        // Expansion empties the line in hand, while a refused include leaves it untouched and
        // writes nothing. The empty line that whole runs show after the file's text is absent here
        // because the emptied line is never passed to the writer.
        EXPECT_EQ(run.lineText, c.expanded ? "" : "#INCLUDE util.inc") << context;
        EXPECT_EQ(run.state.outputText, c.expanded ? marker("util.inc") + "\r\na = 1\r\n" : "") << context;
    }
}

}  // namespace
}  // namespace corvane
