/*
 * Checks what the line sequence writes for a source line in each mode, and which source line
 * numbers it records beside the output. A harness sets the mode, feeds lines in and exposes the
 * output text and the line map, which is kept in Tiller mode only. start must come before the
 * first process, since it sets the mode flags and opens the map. The last tests call the flush and
 * the clearing of the map directly.
 */
#include "preproc/writer.h"

#include <gtest/gtest.h>

#include "backends/recording/recording.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// The three modes stand for two flags of the run: both Tiller values set tillerMode, and only
// TillerKeepingComments sets keepComments.
enum class Mode { Tiller, TillerKeepingComments, Halyard };

// Runs source lines (without line ends) through the whole line sequence, each counted as
// the next source line.
struct WriterHarness {
    void start(Mode mode) {
        recording.files.addFolder("/data");
        run.state.tillerMode = mode != Mode::Halyard;
        run.directives.keepComments = mode == Mode::TillerKeepingComments;
        if (run.state.tillerMode) run.files.lineMap.file = recording.files.createFile("/data/lineno.txt").file;
    }
    void process(const std::string& line) {
        ++run.reading.lineNumber;
        // Cleared for each line, so that a target line does not still count as pending when the
        // next one is processed.
        run.directives.targetLinePending = false;
        run.lineText = line;
        processSourceLine(run);
    }
    std::string lineMap() { return recording.files.files["/data/lineno.txt"]; }

    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

class Writer : public ::testing::Test, public WriterHarness {};

// One line map entry: the number in four bytes, lowest first. Only the first byte is filled, so n
// must stay below 256. The braces build the string from a list of characters, which keeps the zero
// bytes.
std::string entry(int n) { return std::string{static_cast<char>(n), 0, 0, 0}; }

struct WriterCase {
    Mode mode;
    std::string line;
    std::string output;  // what the line gives, CR LF included
};

TEST_F(Writer, LineRulesOfEachMode) {
    // In Tiller mode a comment is cut with the blanks before it, but stays when a double quote
    // comes before the first apostrophe, as in the "it's" line. A semicolon at the start of the
    // text turns the line into a comment by overwriting its first character: "  ;x" loses one
    // space and keeps the semicolon. The cut at a semicolon after PIO START needs capitals and
    // leaves the space before it.
    const WriterCase cases[] = {
        {Mode::Tiller, "x = 1 ' set x", "x = 1\r\n"},
        {Mode::Tiller, "PRINT \"it's\" ' note", "PRINT \"it's\" ' note\r\n"},
        {Mode::Tiller, "y = 2 ' the \"word\"", "y = 2\r\n"},
        {Mode::Tiller, "x = 1   'note  ", "x = 1\r\n"},
        {Mode::Tiller, "' only a comment", ""},
        {Mode::Tiller, "   ' indented comment", ""},
        {Mode::Tiller, "", ""},
        {Mode::Tiller, "    ", ""},
        {Mode::Tiller, "\t", "\t\r\n"},
        {Mode::Tiller, "#FOO 1", "'#FOO 1\r\n"},
        {Mode::Tiller, "  #FOO 1", "'  #FOO 1\r\n"},
        {Mode::Tiller, ";---x", "'---x\r\n"},
        {Mode::Tiller, "  ;x", "' ;x\r\n"},
        {Mode::Tiller, "PIO START 0,0 ;begin", "PIO START 0,0 \r\n"},
        {Mode::Tiller, "  PIO START 0,0 ;begin", "  PIO START 0,0 \r\n"},
        {Mode::Tiller, "pio start 0,0 ;begin", "pio start 0,0 ;begin\r\n"},
        {Mode::Tiller, "PIO START 'x ;y", "PIO START 'x \r\n"},
        {Mode::Tiller, "''target COM3", ""},
        {Mode::TillerKeepingComments, "' note", "' note\r\n"},
        {Mode::TillerKeepingComments, "x = 1 ' set x", "x = 1 ' set x\r\n"},
        {Mode::TillerKeepingComments, "'#DEFINE X", ""},
        {Mode::TillerKeepingComments, "#FOO 1", "#FOO 1\r\n"},
        {Mode::TillerKeepingComments, ";---x", "'---x\r\n"},
        {Mode::TillerKeepingComments, "   ", ""},
        {Mode::TillerKeepingComments, "''target COM3", ""},
        {Mode::Halyard, "' note", "' note\r\n"},
        {Mode::Halyard, "'#DEFINE X", ""},
        {Mode::Halyard, "  '#DEFINE X", ""},
        {Mode::Halyard, "", "\r\n"},
        {Mode::Halyard, "x = 1 ' set x", "x = 1 ' set x\r\n"},
        {Mode::Halyard, "''target COM3", ""},
        {Mode::Halyard, ";---x", "'---x\r\n"},
        {Mode::Halyard, "  ;x", "' ;x\r\n"},
        {Mode::Halyard, "PIO START 0,0 ;begin", "PIO START 0,0 ;begin\r\n"},
    };
    for (const WriterCase& c : cases) {
        // A new harness for each case makes every line number 1, so the map holds entry(1) when
        // something was written and nothing otherwise.
        WriterHarness fresh;
        fresh.start(c.mode);
        fresh.process(c.line);
        EXPECT_EQ(fresh.run.state.outputText, c.output) << "line «" << c.line << "» mode " << int(c.mode);
        if (c.mode != Mode::Halyard) {
            EXPECT_EQ(fresh.lineMap(), c.output.empty() ? "" : entry(1)) << "line «" << c.line << "»";
        }
    }
}

// Option directives leave a commented line and an empty line: dropped in Tiller mode,
// an empty output line in Halyard mode.
TEST_F(Writer, DirectiveLinesLeaveAnEmptyLineInHalyardMode) {
    start(Mode::Halyard);
    for (const char* line : {"#KEEPCOMMENTS", "#PASMCFG nohints", "#PI_AUTORUN", "   #PI_AUTORUN"}) process(line);
    // Four directives give three lines: two empty ones, then the indented #PI_AUTORUN as a comment
    // with its spaces kept.
    EXPECT_EQ(run.state.outputText, "\r\n\r\n'   #PI_AUTORUN\r\n");
}

TEST_F(Writer, DirectiveLinesLeaveNothingInTillerMode) {
    start(Mode::Tiller);
    for (const char* line : {"#WINDELAY 20", "#PASMCFG nohints", "#PI_AUTORUN"}) process(line);
    EXPECT_EQ(run.state.outputText, "");
    EXPECT_EQ(lineMap(), "");
}

TEST_F(Writer, TargetLineIsWrittenWithTwoEntries) {
    start(Mode::Tiller);
    process("x = 1");
    process("   'TARGET COM3 autorun");
    process("' comment");
    process("y = 2");
    EXPECT_EQ(run.state.outputText, "x = 1\r\n'TARGET COM3 autorun\r\ny = 2\r\n");
    // The target line, number 2, has two entries for its one output line. The dropped comment,
    // number 3, has none but is still counted, so the last entry is 4.
    EXPECT_EQ(lineMap(), entry(1) + entry(2) + entry(2) + entry(4));
    EXPECT_TRUE(run.directives.targetFound);
    EXPECT_TRUE(run.directives.autoRun);
    EXPECT_FALSE(run.directives.winBasic);
    EXPECT_EQ(run.directives.targetLine, "'TARGET COM3 autorun\r\n");
}

TEST_F(Writer, TargetLineWithKeptComments) {
    start(Mode::TillerKeepingComments);
    process("'target COM3");
    process("' next");
    EXPECT_EQ(run.state.outputText, "'target COM3\r\n' next\r\n");
    EXPECT_EQ(lineMap(), entry(1) + entry(1) + entry(2));
}

TEST_F(Writer, TargetLineRecognition) {
    struct Case {
        const char* line;
        bool target;
        bool winBasic;
    };
    // A target may follow code on its line, but a doubled apostrophe or a missing name after the
    // word rules it out. The lower-case "winbasic" without a backslash is still a target, yet
    // leaves winBasic unset.
    const Case cases[] = {
        {"'target COM3", true, false},         {"   'TARGET COM3", true, false},
        {"''target COM3", false, false},       {"'target", false, false},
        {"x = 1 'target COM3", true, false},   {"'target WinBasic\\ autorun", true, true},
        {"'target winbasic", true, false},
    };
    for (const Case& c : cases) {
        WriterHarness fresh;
        fresh.start(Mode::Halyard);
        fresh.process(c.line);
        EXPECT_EQ(fresh.run.directives.targetFound, c.target) << c.line;
        EXPECT_EQ(fresh.run.directives.winBasic, c.winBasic) << c.line;
    }
}

TEST_F(Writer, FlushWritesEveryPieceAndKeepsTheRest) {
    start(Mode::Halyard);
    // The text is split at each CR LF. The empty piece between two of them is written as an empty
    // line, and "rest", which has no line end, stays in lineText.
    run.lineText = "a\r\n\r\nb\r\nrest";
    flushLineText(run);
    EXPECT_EQ(run.state.outputText, "a\r\n\r\nb\r\n");
    EXPECT_EQ(run.lineText, "rest");
}

TEST_F(Writer, ClearLineMapEmptiesTheMap) {
    start(Mode::Tiller);
    process("x = 1");
    clearLineMap(run.files.lineMap);
    process("y = 2");
    EXPECT_EQ(lineMap(), entry(2));
}

}  // namespace
}  // namespace corvane
