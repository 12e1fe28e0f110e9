// End-to-end tests of #INCLUDE: the real binary on real files, comparing the whole
// output file, the line map bytes, the fatal text and the exit status.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;

std::string marker(const std::string& name) { return "'-------------*** Included " + name + " ***-----------\r\n"; }

const std::string utilFile = "a = 1 ' one\r\n' note\r\n\r\n#DEFINE X\r\n";

class IncludeE2e : public ::testing::Test {
protected:
    Sandbox box;
    fs::path lineMapPath = box.host / "DATA" / "lineno.txt";
    std::string src = box.src.string() + "/";

    // The #INCLUDE on line `line` of src/prog.bas names a file that cannot be read.
    void expectMissing(const RunResult& result, int line, const std::string& path, const std::string& reason = "") {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, missingIncludeText(src + "prog.bas", line, path, reason));
        EXPECT_FALSE(fs::exists(box.src / "prog_x.bas"));
    }
};

TEST_F(IncludeE2e, QuotedNameInHalyardMode) {
    writeBytes(box.src / "util.inc", utilFile);
    RunResult result = box.runSource("x = 0\r\n#INCLUDE \"util.inc\"\r\ny = 2\r\n", "Halyard");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(box.output(), "x = 0\r\n" + marker("\"util.inc\"") + "\r\n" + utilFile + "\r\ny = 2\r\n");
    EXPECT_FALSE(fs::exists(lineMapPath));
}

TEST_F(IncludeE2e, UnquotedNameInTillerMode) {
    writeBytes(box.src / "util.inc", utilFile);
    RunResult result = box.runSource("'target COM3\n#INCLUDE util.inc\ny = 2 ' two\n", "Tiller");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(box.output(), "'target COM3\r\na = 1\r\n'#DEFINE X\r\ny = 2\r\n");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 2, 2, 3}));
}

// The file is read like the source: byte-order mark, CR-only line ends, bytes that are
// no UTF-8 and a last line without its line end.
TEST_F(IncludeE2e, OddFileReadLikeTheSource) {
    writeBytes(box.src / "odd.inc", "\xEF\xBB\xBF" "a = 1\rb$ = \"\xFF\xFE\"\rc = 3");
    RunResult result = box.runSource("'target COM3\n#INCLUDE odd.inc\n", "Tiller");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(box.output(), "'target COM3\r\na = 1\r\nb$ = \"\xFF\xFE\"\r\nc = 3\r\n");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 2, 2, 2}));
}

// A name is cut at its first space: "my file.inc" looks for the file my.
// A quoted name keeps its spaces; an unquoted one is the directive's second word.
TEST_F(IncludeE2e, QuotedNameKeepsItsSpaces) {
    writeBytes(box.src / "my file.inc", "whole = 1\r\n");
    writeBytes(box.src / "my", "cut = 1\r\n");
    RunResult result = box.runSource("#INCLUDE \"my file.inc\"\r\n", "Halyard");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(box.output(), marker("\"my file.inc\"") + "\r\nwhole = 1\r\n\r\n");
    EXPECT_EQ(box.runSource("#INCLUDE my file.inc\r\n", "Halyard").status, 0);
    EXPECT_EQ(box.output(), marker("my") + "\r\ncut = 1\r\n\r\n");

    fs::remove(box.src / "my file.inc");
    expectMissing(box.runSource("#INCLUDE \"my file.inc\"\r\n", "Halyard"), 1, src + "my file.inc");
}

TEST_F(IncludeE2e, MissingFileEndsTheRun) {
    expectMissing(box.runSource("'target COM3\nx = 1\n#INCLUDE \"none.inc\"\ny = 2\n", "Tiller"), 3, src + "none.inc");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 2}));
}

TEST_F(IncludeE2e, FolderNamedLikeTheFileIsMissing) {
    fs::create_directories(box.src / "lib.inc");
    expectMissing(box.runSource("#INCLUDE lib.inc\n", "Halyard"), 1, src + "lib.inc", "Is a directory");
}

TEST_F(IncludeE2e, PassIncludesWritesTheDirective) {
    RunResult halyard = box.runSource("#PASSINCLUDES\n  #INCLUDE \"none.inc\"\nx = 1\n", "Halyard");
    EXPECT_EQ(halyard.status, 0);
    EXPECT_EQ(box.output(), "\r\n  #INCLUDE \"none.inc\"\r\n\r\nx = 1\r\n");

    RunResult tiller = box.runSource("'target COM3\n#PASSINCLUDES\n#INCLUDE none.inc\nx = 1\n", "Tiller");
    EXPECT_EQ(tiller.status, 0);
    EXPECT_EQ(box.output(), "'target COM3\r\n'#INCLUDE none.inc\r\nx = 1\r\n");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 3, 4}));
}

// Inside an inactive block the file is still read, so a missing one still ends the run,
// but none of its lines is written.
TEST_F(IncludeE2e, InsideAnInactiveBlock) {
    writeBytes(box.src / "util.inc", utilFile);
    RunResult result = box.runSource("'target COM3\n#IFDEF OFF\n#INCLUDE util.inc\n#ENDIF\nx = 1\n", "Tiller");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(box.output(), "'target COM3\r\nx = 1\r\n");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 5}));

    expectMissing(box.runSource("'target COM3\n#IFDEF OFF\n#INCLUDE none.inc\n#ENDIF\n", "Tiller"), 3, src + "none.inc");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1}));
}

// A relative source path: the include is found at the source folder + its name, both
// taken from the folder the run started in, which the run never leaves.
TEST_F(IncludeE2e, RelativeSourcePath) {
    writeBytes(box.root / "lib" / "util.inc", "a = 1\n");
    writeBytes(box.src / "util.inc", "b = 2\n");
    writeBytes(box.src / "prog.bas", "'target COM3\n#INCLUDE ../lib/util.inc\n#INCLUDE \"util.inc\"\n");
    fs::create_directories(box.root / "elsewhere");
    const std::pair<fs::path, std::string> starts[] = {{box.root, "src/prog.bas"},
                                                       {box.root / "elsewhere", "../src/prog.bas"}};
    for (const auto& [folder, sourceArg] : starts) {
        box.folder = folder;
        RunResult result = box.runArgs({sourceArg, box.host.string() + "/", "Tiller"});
        EXPECT_EQ(result.status, 0) << sourceArg;
        EXPECT_EQ(result.err, "") << sourceArg;
        EXPECT_EQ(box.output(), "'target COM3\r\na = 1\r\nb = 2\r\n") << sourceArg;
        EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 2, 3})) << sourceArg;
        fs::remove(box.src / "prog_x.bas");
    }

    fs::remove(box.src / "util.inc");
    RunResult gone = box.runArgs({"../src/prog.bas", box.host.string() + "/", "Halyard"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, missingIncludeText("../src/prog.bas", 3, "../src/util.inc"));
    EXPECT_FALSE(fs::exists(box.src / "prog_x.bas"));
}

}  // namespace
