/*
 * Feeds lists of source lines one by one to processSourceLine and checks what reaches the output
 * text, so define names and nested blocks are judged by their effect on ordinary lines. The large
 * table runs in Tiller mode and compares only the surviving lines; the other tests look at the raw
 * output, the define list or the level stack. A single Run carries names, levels and output from
 * one line to the next, so the order of lines matters and unrelated cases need separate harnesses.
 */
#include "preproc/conditionals.h"

#include <gtest/gtest.h>

#include <vector>

#include "backends/recording/recording.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// Source lines through the whole line sequence, each counted as the next source line.
struct LineHarness {
    explicit LineHarness(bool tiller) {
        run.state.tillerMode = tiller;
    }
    // Names, levels and output stay in the run between calls, so a second call continues where the
    // first stopped unless the test restarts the reading in between.
    void process(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            ++run.reading.lineNumber;
            run.lineText = line;
            processSourceLine(run);
        }
    }
    // The written lines, joined by "|" without their line ends.
    std::string writtenLines() const {
        std::string joined, text = run.state.outputText;
        // Each step cuts one line and skips its two end characters: "in\r\nout\r\n" is cut at 0 to
        // 2 and 4 to 7, giving "in|out". Text after the last line end is not returned, and empty
        // lines at the start add no separator.
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            joined += (joined.empty() ? "" : "|") + text.substr(start, end - start);
        return joined;
    }

    // Must stay declared before run, which is built from its platform and has to be destroyed
    // first.
    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

// Repeats one directive to build deep nesting without writing out every level; joined() then puts
// the pieces in order around the ordinary lines.
std::vector<std::string> nested(int depth, const std::string& directive) {
    return std::vector<std::string>(depth, directive);
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

struct ConditionalCase {
    const char* what;
    std::vector<std::string> lines;
    const char* written;  // in Tiller mode, where directive lines leave nothing
};

// The cases with asterisks follow from the form of the list. "#DEFINE AB" stores "*AB*", so a test
// for "*A*" fails, while A and B stored as "*A**B*" also match "*A**B*", the search text of the
// name "A**B". A missing name searches for "**", which first appears where two names meet or where
// an empty name was defined.
TEST(Conditionals, DefineAndBlockRules) {
    const ConditionalCase cases[] = {
        {"names ignore letter case", {"#DEFINE Fast", "#IFDEF FAST", "in", "#ENDIF", "out"}, "in|out"},
        {"directive keys ignore case and leading spaces",
         {"#define FAST", "   #ifdef fast", "in", "  #endif"}, "in"},
        {"the asterisks keep names apart", {"#DEFINE AB", "#IFDEF A", "in", "#ENDIF", "out"}, "out"},
        {"runs of spaces before the name", {"#DEFINE   X  ", "#IFDEF    X", "in", "#ENDIF"}, "in"},
        {"a name never defined", {"#IFDEF X", "in", "#ENDIF", "out"}, "out"},
        {"#IFNDEF inverts", {"#DEFINE X", "#IFNDEF X", "a", "#ENDIF", "#IFNDEF Y", "b", "#ENDIF"}, "b"},
        {"an inner level is decided by its own test",
         {"#IFDEF X", "#IFNDEF Y", "inner", "#ENDIF", "dropped", "#ENDIF", "after"}, "inner|after"},
        {"#ELSE inverts the current level", {"#IFDEF X", "one", "#ELSE", "two", "#ENDIF"}, "two"},
        {"#ELSE of an inner level inside an inactive block",
         {"#IFDEF X", "#IFDEF Y", "a", "#ELSE", "b", "#ENDIF", "c", "#ENDIF"}, "b"},
        {"#ELSE at level 0 turns everything off until the next #ELSE",
         {"a", "#ELSE", "b", "#IFNDEF X", "c", "#ENDIF", "d", "#ELSE", "e"}, "a|c|e"},
        {"a #DEFINE in an inactive block defines nothing",
         {"#IFDEF X", "#DEFINE Y", "#ENDIF", "#IFDEF Y", "in", "#ENDIF"}, ""},
        {"a #DEFINE in an active inner block counts everywhere after",
         {"#IFNDEF X", "#DEFINE Y", "#ENDIF", "#IFDEF Y", "in", "#ENDIF"}, "in"},
        // A name is looked for in the list text, asterisks and all.
        {"a piece of a name with asterisks", {"#DEFINE Ab*cd", "#IFDEF CD", "in", "#ENDIF", "#IFDEF ab", "in2", "#ENDIF"},
         "in|in2"},
        {"a name with asterisks", {"#DEFINE AB*CD", "#IFDEF ab*cd", "in", "#ENDIF", "#IFDEF B*C", "out", "#ENDIF"},
         "in"},
        {"a name with asterisks across two names", {"#DEFINE A", "#DEFINE B", "#IFDEF A**B", "in", "#ENDIF"}, "in"},
        {"a name that ends in an asterisk", {"#DEFINE X*", "#IFDEF X", "in", "#ENDIF", "#IFDEF X*", "in2", "#ENDIF"},
         "in|in2"},
        {"a lone asterisk", {"#DEFINE A", "#IFDEF *", "out", "#ENDIF", "#DEFINE *", "#IFDEF *", "in", "#ENDIF"}, "in"},
        {"#IFDEF without a name: no two names yet", {"#DEFINE A", "#IFDEF", "in", "#ENDIF"}, ""},
        {"#IFDEF without a name after two names", {"#DEFINE A", "#DEFINE B", "#IFDEF", "in", "#ENDIF"}, "in"},
        {"#IFDEF without a name after an empty #DEFINE", {"#DEFINE", "#IFDEF  ", "in", "#ENDIF"}, "in"},
        {"a key only has to begin the line", {"#DEFINEX Y", "#IFDEFINED Y", "in", "#ENDIFS", "out"}, "in|out"},
        {"a tab keeps the line from being a directive", {"\t#IFDEF X", "in"}, "\t#IFDEF X|in"},
        {"blocks left open are accepted", {"#IFNDEF X", "in", "#IFDEF Y", "dropped"}, "in"},
        {"#ENDIF at level 0 changes nothing", {"#ENDIF", "a", "#ENDIF", "#IFDEF X", "#ENDIF", "b"}, "a|b"},
        {"#ENDIF at level 0 after #ELSE leaves level 0 off", {"#ELSE", "#ENDIF", "a", "#ELSE", "b"}, "b"},
        {"more than 20 levels nest",
         joined({nested(30, "#IFNDEF X"), {"deep"}, nested(29, "#ENDIF"), {"level 1"}, {"#ENDIF", "level 0"}}),
         "deep|level 1|level 0"},
        {"an inactive level deep down is closed again",
         joined({nested(25, "#IFNDEF X"), {"#IFDEF X", "hidden", "#IFNDEF Y", "shown", "#ENDIF", "#ENDIF"},
                 {"level 25"}, nested(25, "#ENDIF"), {"level 0"}}),
         "shown|level 25|level 0"},
    };
    // A new harness for each case keeps the names defined and the levels left open by one case out
    // of the next.
    for (const ConditionalCase& c : cases) {
        LineHarness harness(true);
        harness.process(c.lines);
        EXPECT_EQ(harness.writtenLines(), c.written) << c.what;
    }
}

// Each directive acts before its own line reaches the writer: the line that closes an
// inactive block leaves its empty line, the one that opens it leaves none.
TEST(Conditionals, DirectiveLinesAreJudgedByTheNewState) {
    // Tiller mode is off because there directive lines leave nothing, and the empty lines are what
    // this test compares.
    LineHarness harness(false);
    harness.process({"#DEFINE A", "#IFDEF B", "x", "#ELSE", "y", "#ENDIF", "#IFDEF A", "#ELSE", "#ENDIF"});
    // The first two empty lines come from "#DEFINE A" and "#ELSE", the three after "y" from
    // "#ENDIF", "#IFDEF A" and the last "#ENDIF". "#IFDEF B", "x" and the second "#ELSE" leave
    // none, since the block is inactive once they have acted.
    EXPECT_EQ(harness.run.state.outputText, "\r\n\r\ny\r\n\r\n\r\n\r\n");
}

TEST(Conditionals, DefineListHoldsEveryNameInAsterisks) {
    LineHarness harness(false);
    harness.process({"#DEFINE DEBUG", "#DEFINE  FAST ' comment", "#DEFINE"});
    // The pieces are "*DEBUG*", "*FAST*" and "**" for the define without a name. The note after
    // FAST is not part of the name, and neighbouring names do not share an asterisk.
    EXPECT_EQ(harness.run.conditionals.defineList, "*DEBUG**FAST***");
}

// The names carry over a restart, the levels do not: a block before its #DEFINE is
// inactive in the first reading and active in the second, and the level left open at the
// end of the first reading does not hide the second.
TEST(Conditionals, NamesCarryOverARestartOfTheReadingLevelsDoNot) {
    LineHarness harness(true);
    const std::vector<std::string> source = {"#IFDEF X", "in", "#ENDIF", "#DEFINE X", "#IFNDEF Y", "open"};
    harness.process(source);
    // X is still unknown when its block is met, so "in" is dropped, while "open" passes because Y
    // is never defined.
    EXPECT_EQ(harness.writtenLines(), "open");
    restartReading(harness.run);
    harness.process(source);
    // The result is not "open|in|open", so the restart also has to discard the text written by the
    // first reading.
    EXPECT_EQ(harness.writtenLines(), "in|open");
    // Level 0 and the block opened by the last "#IFNDEF Y" make two; a level kept from the first
    // reading would make three.
    EXPECT_EQ(harness.run.conditionals.levelActive.size(), 2u);
}

}  // namespace
}  // namespace corvane
