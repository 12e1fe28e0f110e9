#include "preproc/replace.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "backends/recording/recording.h"
#include "driver/run_once.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"
#include "replace_oracle.h"

namespace corvane {
namespace {

// Control characters shown as escapes, so that a failing text can be read.
std::string visible(const std::string& text) {
    std::string shown;
    for (char c : text) {
        switch (c) {
            case '\r': shown += "\\r"; break;
            case '\n': shown += "\\n"; break;
            case '\t': shown += "\\t"; break;
            case '\f': shown += "\\f"; break;
            default: shown += c;
        }
    }
    return "«" + shown + "»";
}

struct WordCase {
    const char* from;
    const char* to;
    std::string text;
    std::string result;
};

TEST(ReplaceWord, ExamplesOfTheRule) {
    const WordCase cases[] = {
        {"LEDPIN", "GP25", "\r\nSETPIN LEDPIN,DOUT\r\n", "\r\nSETPIN GP25,DOUT\r\n"},
        {"LEDPIN", "GP25", "\r\nPIN(ledpin)=1\r\n", "\r\nPIN(GP25)=1\r\n"},
        {"LEDPIN", "GP25", "\r\nx=LEDPIN2+MYLEDPIN\r\n", "\r\nx=LEDPIN2+MYLEDPIN\r\n"},
        {"A", "B", "\r\nPRINT A$\r\n", "\r\nPRINT B$\r\n"},
        {"A", "B", "\r\nPRINT A.B\r\nPRINT A;\r\n", "\r\nPRINT A.B\r\nPRINT A;\r\n"},
        {"A", "B", "\r\n[A] {A} #A\r\n", "\r\n[A] {A} #A\r\n"},
        {"A", "B", "\r\nPRINT \"A\" ' A\r\n", "\r\nPRINT \"B\" ' B\r\n"},
        {"A", "B", "\r\n\tA\f\r\n", "\r\n\tB\f\r\n"},
        {"A", "B", "A = 1\r\n", "A = 1\r\n"},   // nothing before the word
        {"A", "B", "\r\nx = A", "\r\nx = A"},   // nothing after it
        {"A", "B", "\r\nX A A Y\r\n", "\r\nX B A Y\r\n"},
        {"A", "B", "\r\nX A  A Y\r\n", "\r\nX B  B Y\r\n"},
        {"I", "I+1", "\r\nFOR I = 1\r\n", "\r\nFOR I+1+1 = 1\r\n"},
        {"A", "A)", "\r\n(A \r\n", "\r\n(A)) \r\n"},  // the pair with ")" comes after the one with space
        {"A", "A ", "\r\n A(\r\n", "\r\n A (\r\n"},   // ... and the pair with space before the one with "("
        {"a", "x", "\r\nA=a\r\n", "\r\nx=x\r\n"},
        {"W1", "W1_V", "\r\nx=W1+W1_V*(w1)\r\n", "\r\nx=W1_V+W1_V*(W1_V)\r\n"},  // W1_V holds W1, not as a word
        {"A'B", "B+", "\r\n A'A'B \r\n", "\r\n B++ \r\n"},  // the replacement completes the word before it
    };
    // The oracle has to give the same results, so that the reference used by the random tests is
    // itself held to results written by hand.
    for (const WordCase& c : cases) {
        EXPECT_EQ(replaceDelimitedWord(c.text, c.from, c.to), c.result) << c.from << " -> " << c.to << " in " << visible(c.text);
        EXPECT_EQ(replaceInEveryPass(c.text, c.from, c.to), c.result) << "oracle: " << visible(c.text);
    }
}

TEST(ReplaceWord, DelimitersAreExactlyTheTwentyFour) {
    // Spelled out here and not taken from tokenDelimiters, so that a change to that table makes
    // the test fail.
    const std::string delimiters = std::string(" ,()-+/\\*<>=!:'$&^%") + "\n\t\r\f" + "\"";
    // The counter is an int because a char may not be able to hold 255; the cast below also gives
    // the bytes above 127, none of which may act as a delimiter.
    for (int code = 1; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const std::string text = std::string("x") + c + "A" + c + "x";
        const bool replaced = delimiters.find(c) != std::string::npos;
        EXPECT_EQ(replaceDelimitedWord(text, "A", "B"), replaced ? std::string("x") + c + "B" + c + "x" : text)
            << "character " << code;
    }
}

// The fast rule against the one pass per pair of delimiters, on random texts. Each text
// is built from the rule's words and parts of them, a few letters, spaces, CR LF and
// three other delimiters, so that matches meet, overlap, share delimiters and come back
// from `to`.
TEST(ReplaceWord, SameAsOnePassPerPairOnRandomTexts) {
    // The seed is fixed, so a round that fails comes back in the next run of the same build.
    std::mt19937 random(20230119);
    const std::vector<std::string> froms = {"A", "a", "AB", "I", "A+", "+", "A'B", "'A", "x\r", "ABA"};
    const std::vector<std::string> tos = {"", "B", "b", "AB", "AA", "I+1", "(A)", "A A", "+", "+A+", "BA", "\"A\""};
    // The upper bound is inclusive, hence count - 1. The count must be at least 1, since 0 would
    // wrap round to the largest std::size_t.
    const auto number = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    const auto pick = [&](const std::vector<std::string>& from) { return from[number(from.size())]; };
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> delimiters = {" "};
        for (int i = 0; i < 3; ++i) delimiters.emplace_back(1, tokenDelimiters[number(tokenDelimiters.size())]);
        const std::string from = pick(froms);
        // The cut runs from 0 to the full length, so either part of the word may be empty.
        const std::size_t cut = number(from.size() + 1);
        std::string to = pick(tos);
        // Three rounds in four make the replacement from the word itself: the whole word between
        // delimiters, its tail with a delimiter behind it, or its head with one before it. With
        // "A'B" cut at 2 the tail is "B" and a delimiter, which can complete another match in the
        // text around it, the case where the order of the passes matters.
        if (round % 4 == 1) to = pick(delimiters) + from + pick(delimiters);
        if (round % 4 == 2) to = from.substr(cut) + pick(delimiters);
        if (round % 4 == 3) to = pick(delimiters) + from.substr(0, cut);
        std::vector<std::string> pieces = {from, from, to, from.substr(0, cut), from.substr(cut), "A", "b", "I", "\r\n"};
        // Each of the four delimiters goes in three times, which makes 12 of the 21 pieces, so
        // that words often stand between two delimiters. The text is then put together from 0 to
        // 23 pieces and may be empty.
        for (const std::string& delimiter : delimiters) pieces.insert(pieces.end(), 3, delimiter);
        std::string text;
        for (std::size_t i = number(24); i > 0; --i) text += pick(pieces);
        ASSERT_EQ(replaceDelimitedWord(text, from, to), replaceInEveryPass(text, from, to))
            << visible(from) << " -> " << visible(to) << " in " << visible(text);
    }
}

enum class Mode { Tiller, Halyard };

// Source lines through the whole line sequence in memory, each counted as the next line.
struct LineHarness {
    explicit LineHarness(Mode mode) {
        recording.files.addFolder("/data");
        run.state.tillerMode = mode == Mode::Tiller;
        // Only Tiller mode gets a line map file, so lineMap() has something to show in that mode
        // alone.
        if (run.state.tillerMode) run.files.lineMap.file = recording.files.createFile("/data/lineno.txt").file;
    }
    void process(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            // Counted before the line is processed, because the map entries are made from this
            // number; the first line is 1.
            ++run.reading.lineNumber;
            run.lineText = line;
            processSourceLine(run);
        }
    }
    std::string lineMap() { return recording.files.files["/data/lineno.txt"]; }
    std::vector<std::pair<std::string, std::string>> rules() const {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const ReplaceRule& rule : run.replace.rules) pairs.emplace_back(rule.from, rule.to);
        return pairs;
    }

    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

using Rules = std::vector<std::pair<std::string, std::string>>;

// One line map entry: the source line number in four bytes, low byte first, so entry(5) is 5, 0,
// 0, 0. The upper bytes are fixed at zero, which limits n to 255.
std::string entry(int n) { return std::string{static_cast<char>(n), 0, 0, 0}; }

TEST(ReplaceDirective, WhichLinesAreRules) {
    struct Case {
        Mode mode;
        std::string line;
        Rules rules;
        std::string output;
    };
    // A directive without a replacement registers a rule that removes the word; one without a word
    // registers nothing. Both lines are still written behind an apostrophe. Blanks around the
    // words do not count, and what follows the second word, such as 'pin, is no part of the rule.
    const Case cases[] = {
        {Mode::Halyard, "#REPLACE A B", {{"A", "B"}}, "'#REPLACE A B\r\n"},
        {Mode::Tiller, "   #replace  A   B  ", {{"A", "B"}}, "'   #replace  A   B  \r\n"},
        {Mode::Tiller, "#REPLACE A B 'pin", {{"A", "B"}}, "'#REPLACE A B 'pin\r\n"},
        {Mode::Tiller, "#REPLACE A", {{"A", ""}}, "'#REPLACE A\r\n"},
        {Mode::Tiller, "#REPLACE", {}, "'#REPLACE\r\n"},
        // After an apostrophe or a double quote it is ordinary text.
        {Mode::Tiller, "x = 1 ' see #REPLACE", {}, "x = 1\r\n"},
        {Mode::Tiller, "PRINT \"#REPLACE A B\"", {}, "PRINT \"#REPLACE A B\"\r\n"},
        {Mode::Tiller, "   ' #REPLACE A B", {}, ""},
        {Mode::Halyard, "   ' #REPLACE A B", {}, "   ' #REPLACE A B\r\n"},
    };
    for (const Case& c : cases) {
        LineHarness harness(c.mode);
        harness.process({c.line});
        EXPECT_EQ(harness.rules(), c.rules) << c.line;
        EXPECT_EQ(harness.run.state.outputText, c.output) << c.line;
    }
}

TEST(ReplaceDirective, LineBypassesTheWriter) {
    LineHarness harness(Mode::Tiller);
    // The innermost conditional level is off, yet the directive is registered and its line
    // written. It also gets no map entry, although it adds a line to the output.
    harness.run.conditionals.levelActive = {true, false};
    harness.process({"#REPLACE A B"});
    EXPECT_EQ(harness.run.state.outputText, "'#REPLACE A B\r\n");
    EXPECT_EQ(harness.lineMap(), "");
    EXPECT_EQ(harness.rules(), (Rules{{"A", "B"}}));
}

TEST(ReplaceDirective, NotWrittenInEspModeOrWhileALibraryIsLoaded) {
    LineHarness esp(Mode::Halyard);
    esp.run.directives.espMode = true;
    esp.process({"  #REPLACE A B"});
    EXPECT_EQ(esp.run.state.outputText, "");
    // In this mode the directive stays behind in lineText, with a semicolon in place of the
    // apostrophe and without its indentation.
    EXPECT_EQ(esp.run.lineText, ";#REPLACE A B\r\n");
    EXPECT_EQ(esp.rules(), (Rules{{"A", "B"}}));

    LineHarness loading(Mode::Halyard);
    loading.run.library.libraryLoad = 1;
    loading.run.lineText = "#REPLACE A B";
    // Called directly and not through processSourceLine, so that only the directive's own work is
    // seen: it returns true and registers the rule even though it writes nothing.
    EXPECT_TRUE(takeReplaceDirective(loading.run));
    EXPECT_EQ(loading.run.state.outputText, "");
    EXPECT_EQ(loading.rules(), (Rules{{"A", "B"}}));
}

TEST(ReplaceDirective, RulesApplyInOrderOfRegistration) {
    LineHarness harness(Mode::Halyard);
    harness.process({"#REPLACE A B", "#REPLACE B C", "x = A"});
    applyReplaceRules(harness.run);
    // The directive lines are part of the output and are rewritten too. "A B" becomes "B B" by the
    // first rule and "C C" by the second, just as "x = A" goes through "x = B" to "x = C".
    EXPECT_EQ(harness.run.state.outputText, "'#REPLACE C C\r\n'#REPLACE C C\r\nx = C\r\n");
}

// What is appended, kept in one text.
struct CollectedFile : AppendFile {
    void append(std::string_view bytes) override { text += bytes; }
    void truncate() override { text.clear(); }
    std::optional<std::string> close() override { return std::nullopt; }
    std::string text;
};

// All the rules against one rule after another, each a pass per pair of delimiters, on
// random rule lists and texts. The words and replacements are chosen so that rules share
// words, bring back each other's words, meet at shared delimiters and mix whole words with
// words that hold delimiters, which breaks a run of rules into several rebuilds. The
// output written with its last rebuild made as it goes is the same text.
TEST(ReplaceDirective, RulesTogetherSameAsOneAfterAnother) {
    std::mt19937 random(19012023);
    const std::vector<std::string> froms = {"A", "a", "B", "AB", "I", "x", "A+", "Ab"};
    const std::vector<std::string> tos = {"", "B", "b", "A", "C", "x y", "(AB)", "I+1", "+", "XA", "ab", "A_V", "b.a"};
    const std::vector<std::string> pieces = {"A", "a", "B", "AB", "Ab", "I", "x", "C", "+", " ", " ", " ", "(",
                                             ")", "\r\n", "$", ".", "A A", "_V"};
    const auto number = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    for (int round = 0; round < 3000; ++round) {
        LineHarness harness(Mode::Halyard);
        std::string text;
        for (std::size_t i = number(30); i > 0; --i) text += pieces[number(pieces.size())];
        std::string expected = text, shown;
        for (std::size_t i = number(5) + 1; i > 0; --i) {
            ReplaceRule rule{froms[number(froms.size())], tos[number(tos.size())]};
            expected = replaceInEveryPass(expected, rule.from, rule.to);
            shown += visible(rule.from) + " -> " + visible(rule.to) + ", ";
            harness.run.replace.rules.push_back(rule);
        }
        harness.run.state.outputText = text;
        CollectedFile written;
        writeWithReplaceRules(harness.run, written);
        ASSERT_EQ(written.text, expected) << shown << "written, in " << visible(text);
        harness.run.state.outputText = text;
        applyReplaceRules(harness.run);
        ASSERT_EQ(harness.run.state.outputText, expected) << shown << "in " << visible(text);
    }
}

// A whole run in memory, source /src/prog.bas, host folder /host/.
struct WholeRun {
    WholeRun() {
        recording.files.addFile("/host/portable.inf", "");
        recording.files.addFolder("/host/DATA");
        recording.files.addFile("/host/Tiller", std::string(120, '#'));
        recording.files.addFile("/host/Halyard", std::string(120, '#'));
    }
    // Runs the program on the source in the given mode and returns what it wrote beside the
    // source. The expectation does not end the test, so after a failed run the caller still gets
    // whatever text is there. ASSERT_EQ cannot be used in a function that returns a value.
    std::string output(const std::string& source, const std::string& mode) {
        recording.files.addFile("/src/prog.bas", source);
        EXPECT_EQ(runOnce(recording.platform, {"/src/prog.bas", "/host/", mode}), 0);
        return recording.files.files["/src/prog_x.bas"];
    }
    RecordingPlatform recording;
};

TEST(ReplaceDirective, RulesReachTheWholeOutputOfTheRun) {
    WholeRun whole;
    // The line before the directive is changed as well, since the rules are applied to the
    // finished output and not from their own line onwards. The source has bare LF line ends; the
    // output has CR LF.
    EXPECT_EQ(whole.output("PRINT A\n#REPLACE A B\nPRINT \"A\" ' A\n", "Halyard"),
              "PRINT B\r\n'#REPLACE B B\r\nPRINT \"B\" ' B\r\n");
}

// A second reading registers every rule again; it must not apply them twice.
TEST(ReplaceDirective, RestartedReadingAppliesEachRuleOnce) {
    WholeRun whole;
    std::string output = whole.output("#REPLACE I I+1\n#ESP_CLIPBOARD\nFOR I = 1\n", "Halyard");
    EXPECT_NE(output.find("\r\nFOR I+1+1 = 1\r\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("I+1+1+1"), std::string::npos) << output;
}

TEST(BlockComment, RunsFromOpeningToClosingLine) {
    LineHarness harness(Mode::Halyard);
    harness.process({"/* note */", "x = 1", "  */ end", "y = 2", "x = 1 /* note", "code */", "z"});
    EXPECT_EQ(harness.run.state.outputText,
              "'/* note */\r\n'x = 1\r\n'  */ end\r\ny = 2\r\nx = 1 /* note\r\ncode */\r\nz\r\n");
    EXPECT_FALSE(harness.run.replace.inBlockComment);
}

TEST(BlockComment, TillerModeDropsItsLines) {
    LineHarness harness(Mode::Tiller);
    harness.process({"a", "/*", "b", "*/", "c"});
    EXPECT_EQ(harness.run.state.outputText, "a\r\nc\r\n");
    EXPECT_EQ(harness.lineMap(), entry(1) + entry(5));
}

TEST(BlockComment, ALineOpenedStaysOpenToTheEnd) {
    LineHarness harness(Mode::Halyard);
    harness.process({"/*", "a", "/* again", "b"});
    // An opening mark inside the comment is treated like the other lines in it, and with no
    // closing line the state is still set after the last one.
    EXPECT_EQ(harness.run.state.outputText, "'/*\r\n'a\r\n'/* again\r\n'b\r\n");
    EXPECT_TRUE(harness.run.replace.inBlockComment);
}

// Directives on the lines of a block comment still act.
TEST(BlockComment, ReplaceInsideStillRegisters) {
    LineHarness harness(Mode::Halyard);
    harness.process({"/*", "#REPLACE A B", "*/", "x = A"});
    applyReplaceRules(harness.run);
    EXPECT_EQ(harness.run.state.outputText, "'/*\r\n'#REPLACE B B\r\n'*/\r\nx = B\r\n");
}

// The include is expanded and its lines are written as they are; the #DEFINE acts.
TEST(BlockComment, IncludeAndDefineInsideStillAct) {
    WholeRun whole;
    whole.recording.files.addFile("/src/inc.bas", "a = 1\n");
    // "y = 1" in the output proves that X was defined inside the comment; otherwise #IFDEF X would
    // have left that line out.
    EXPECT_EQ(whole.output("/*\n#INCLUDE inc.bas\n#DEFINE X\n*/\n#IFDEF X\ny = 1\n#ENDIF\n", "Halyard"),
              "'/*\r\n'-------------*** Included inc.bas ***-----------\r\n\r\na = 1\r\n'\r\n"
              "''#DEFINE X\r\n\r\n'*/\r\n\r\ny = 1\r\n\r\n");
}

}  // namespace
}  // namespace corvane
