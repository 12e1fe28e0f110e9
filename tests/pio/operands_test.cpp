/*
 * Checks how PIO source text is cut up before encoding: remarks are removed, words are separated
 * with bracketed groups and delays kept whole, and numbers are read from the pieces. Tables fix
 * the individual rules. Random lines then compare the faster code with slower, simpler versions,
 * some written out here and one in a separate oracle. The generators have fixed seeds so that a
 * failure can be repeated.
 */
#include "pio/operands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/text.h"
#include "pio_text_oracle.h"

namespace corvane {
namespace {

// The lenient reader: a GP prefix is skipped, reading stops at the first character that does not
// fit, and no digits give 0. In hex the E is a digit, so "$1E" is 30, while "2E6" is two million.
TEST(OperandValue, NumberForms) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // A fraction alone is cut off, so "1.9" gives 1, but a number with an exponent is rounded with
    // ties going to the even side: "2.5e0" gives 2 and "3.5e0" gives 4. Values beyond the signed
    // range wrap, so 4294967295 becomes -1.
    const Case cases[] = {
        {"", 0},         {"GP", 0},         {"gp12", 12},     {"&h1f", 31},     {"&B101", 5},   {"$1f", 31},
        {"%101", 5},     {" 7", 7},         {"-7", -7},       {"0x1F", 31},     {"1.9", 1},     {"2E6", 2000000},
        {"1.5e1", 15},   {"2.5e0", 2},      {"3.5e0", 4},     {"$1E", 30},    {"-$1e", -30},       {"&H1E", 30},   {"4294967295", -1},
        {"$FFFFFFFF", -1}, {"3]", 3},       {"125e6", 125000000}, {"-2.5E0", -2}, {"1E", 1},    {"e5", 0},
        {"&H1F&H", 31},  {"GP&H10", 16},  {"0x1E", 30},     {"-0x10", -16},   {"0b1010", 10}, {"0B11", 3},
        {"0x", 0},       {"0b2", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(operandValue(c.text), c.expected) << c.text;
}

// Stricter than operandValue: there is no exponent, so "1e3" stops after the 1, and no &H form, so
// "&H1F" gives 0. A sign may stand before any of the prefixes in the table.
TEST(IntegerValue, PlainRule) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"-$10", -16}, {"+8", 8}, {"$1E", 30}, {"&H1F", 0}, {"1e3", 1}, {"%101", 5}, {"12ab", 12},
        {"1.9", 1},    {"0x1F", 31}, {"abc", 0}, {"\t 5", 5}, {"", 0},   {"-", 0},
        {"-0X10", -16}, {"+0b101", 5}, {"0b", 0}, {"0xg", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(integerValue(c.text), c.expected) << c.text;
}

// Accepts only text that printing the number would give back, which rules out leading zeros, a
// plus sign and "-0".
TEST(IsPlainNumber, OnlyTheCanonicalDecimalForm) {
    for (const char* text : {"0", "31", "-1", "17"}) EXPECT_TRUE(isPlainNumber(text)) << text;
    for (const char* text : {"017", "+5", "a", "x1", "loop", "$11", "-0", ""}) EXPECT_FALSE(isPlainNumber(text)) << text;
}

// The prefix is required, so plain "12" does not count, and at least one digit must follow it. One
// stray character or a leading space fails the whole text, whereas integerValue reads as far as it
// can.
TEST(IsSdkNumber, TheWholeTextInTheSdkForms) {
    for (const char* text : {"0x1f", "0X1F", "-0x3", "0b101", "+0B1"}) EXPECT_TRUE(isSdkNumber(text)) << text;
    for (const char* text : {"0x", "0x1g", "0b12", "12", " 0x1", "x1", ""}) EXPECT_FALSE(isSdkNumber(text)) << text;
}

// The highest pin comes first and is base + count - 1, so 5 with 4 pins runs from GP8 to GP5. Two
// pins are listed with a comma. A count of -1 goes through the same sum and gives GP3.
TEST(PinRangeHint, CountsAndNoHints) {
    EXPECT_EQ(pinRangeHint(5, 1, false), "(GP5)");
    EXPECT_EQ(pinRangeHint(5, 2, false), "(GP6,GP5)");
    EXPECT_EQ(pinRangeHint(5, 4, false), "(GP8-GP5)");
    EXPECT_EQ(pinRangeHint(5, 0, false), "()");
    EXPECT_EQ(pinRangeHint(5, -1, false), "(GP3-GP5)");
    EXPECT_EQ(pinRangeHint(5, 4, true), "");
}

TEST(BinaryTextValue, DigitsFromTheLeft) {
    EXPECT_EQ(binaryTextValue(""), 0);
    EXPECT_EQ(binaryTextValue("0"), 0);
    EXPECT_EQ(binaryTextValue("1010"), 10);
    // All 32 bits are used, the top one as the sign.
    EXPECT_EQ(binaryTextValue(std::string(32, '1')), -1);
}

// Spaces are trimmed before commas turn into spaces, which is why "set pins," keeps one at its
// end. A closing bracket ahead of the first opening one stops the removal of groups, so "(z)"
// stays in the third line. Tabs are left alone.
TEST(NormalizePioLine, GroupsCommasSpacesAndCase) {
    EXPECT_EQ(normalizePioLine("  SET   PINS,  1   (drive the led)"), "set pins 1");
    EXPECT_EQ(normalizePioLine("set pins,"), "set pins ");
    EXPECT_EQ(normalizePioLine("x ) y (z)"), "x ) y (z)");
    EXPECT_EQ(normalizePioLine("a (b) c (d)"), "a c");
    EXPECT_EQ(normalizePioLine("in\tpins 1"), "in\tpins 1");
    EXPECT_EQ(normalizePioLine(""), "");
}

// The normal form as first written: one search from the start of the line and one
// replacement per group, then the spaces, the commas and the letter case.
std::string normalizeGroupByGroup(std::string text) {
    for (;;) {
        const std::size_t open = text.find('('), close = text.find(')');
        // Only the first bracket of each kind is looked at. A stray closing one in front therefore
        // ends the loop for the rest of the line, and a nested group ends at its inner closing
        // bracket: "(a (b) c)" leaves " c)".
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        text.replace(open, close - open + 1, " ");
    }
    std::string normal = normalizeSpaces(text);
    std::replace(normal.begin(), normal.end(), ',', ' ');
    // Runs after the commas have become spaces, so that a comma next to a space leaves one space
    // and not two.
    for (std::size_t pair; (pair = normal.find("  ")) != std::string::npos;) normal.erase(pair, 1);
    return toLowerAscii(normal);
}

// Random lines of brackets, nested, unclosed and out of order, among words, commas,
// spaces and tabs.
TEST(NormalizePioLine, SameAsGroupByGroupOnRandomLines) {
    std::mt19937 random(3102023);
    // The repeated characters are weights: half of the picks are brackets, which makes nested and
    // unmatched ones common even in short lines.
    const std::string alphabet = "(((())) ,,\tXy";
    for (int round = 0; round < 4000; ++round) {
        std::string line(std::uniform_int_distribution<std::size_t>(0, 24)(random), ' ');
        for (char& c : line) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        ASSERT_EQ(normalizePioLine(line), normalizeGroupByGroup(line)) << "«" << line << "»";
    }
}

// peekWord leaves the cursor where it is, so the nextWord after it returns the same word.
// firstWord goes back to the start even once the words have run out.
TEST(WordCursor, WalksTheWordsAndThenGivesEmpty) {
    WordCursor cursor = wordCursorOf("jmp (remark) x-- loop");
    EXPECT_EQ(firstWord(cursor), "jmp");
    EXPECT_EQ(peekWord(cursor), "x--");  // a group is passed over where a name is expected
    EXPECT_EQ(nextWord(cursor), "x--");
    EXPECT_EQ(nextWord(cursor), "loop");
    EXPECT_EQ(nextWord(cursor), "");
    EXPECT_EQ(firstWord(cursor), "jmp");
}

// The name ends at the first comment mark, and a space in front of that mark stays part of the
// result: "blink " is not trimmed.
TEST(PioProgramName, TextAfterTheDirectiveWord) {
    EXPECT_EQ(pioProgramNameOf("  .program blink"), "blink");
    EXPECT_EQ(pioProgramNameOf(".program blink ' my program"), "blink ");
    EXPECT_EQ(pioProgramNameOf(".program a;b'c"), "a");
    EXPECT_EQ(pioProgramNameOf("\t.program\tws2812 // leds"), "ws2812 ");
    EXPECT_EQ(pioProgramNameOf(".program"), "");
}

// Spaces at the end are trimmed but those at the start are kept. Marks after the first one have no
// meaning, so the apostrophe in "it's" changes nothing.
TEST(PioTextOf, CutsBeforeTheFirstCommentMarkWithTabsAsSpaces) {
    const std::pair<const char*, const char*> cases[] = {
        {"loop:   ' start", "loop:"},     {"  nop  ", "  nop"},
        {"' all comment", ""},            {"irq 3 ; release the host", "irq 3"},
        {"out x, 1 // next bit", "out x, 1"}, {"\tjmp test ; as in this C code:", " jmp test"},
        {"nop ; it's ' here", "nop"},     {"set pins 1 ' a ; b", "set pins 1"},
        {";", ""},
    };
    for (const auto& [line, text] : cases) EXPECT_EQ(pioTextOf(line), text) << line;
}

// A cursor started over on line after line, long and short, in the room of the lines
// before, reads each line's words as a new cursor does.
TEST(WordCursor, StartedOverReadsAsANewOne) {
    const char* const pieces[] = {"SET", "x,", " ", "(a b)", "[3]", "(", ")", "Side", "0b1", ",", "jmp"};
    std::mt19937 random(5);
    WordCursor reused;
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        // Every fiftieth text may have up to 1999 pieces and the others at most 11, so the reused
        // cursor keeps going from a long line to short ones, where words left over from the long
        // line would show.
        for (auto count = random() % (n % 50 == 0 ? 2000 : 12); count > 0; --count) text += pieces[random() % std::size(pieces)];
        restartCursor(reused, text);
        const WordCursor fresh = wordCursorOf(text);
        std::vector<std::string> got, want;
        for (const PioWord& word : allWords(reused)) got.emplace_back(word.text());
        for (const PioWord& word : allWords(fresh)) want.emplace_back(word.text());
        ASSERT_EQ(got, want) << text;
        // Gives the long room back between lines now and then, so that starting over is also tried
        // right after a release.
        if (n % 7 == 0) letGoOfLongRoom(reused);
    }
}

// Lines of comment marks, tabs and glued jumps, their open block comments carried from
// line to line, as the first form of the text made them.
TEST(PioText, AgreesWithTheSearchForEachMarkOnRandomLines) {
    // The single "/" and "*" can join a neighbour to form a comment mark, so marks also arise
    // across the seams between pieces.
    const char* const pieces[] = {"set x, 1", "jmp!osre", "JMP~x", " ", "\t", "'", ";", "/", "*", "//", "/*", "*/",
                                  "a",        "  nop",    "[2]",   ":"};
    std::mt19937 random(7);
    bool inComment = false, oracleInComment = false;
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        for (auto count = random() % 8; count > 0; --count) line += pieces[random() % std::size(pieces)];
        EXPECT_EQ(pioTextOf(line, inComment), oracle::pioTextOf(line, oracleInComment)) << line;
        // An assertion, unlike the text check above, because the flag feeds the next line: once
        // the two sides differ, every later comparison would be worthless.
        ASSERT_EQ(inComment, oracleInComment) << line;
    }
}

// Inside a closed group or delay, spaces and commas do not separate. An opening bracket starts a
// new word even without a space in front, so "5(drive)" is two words. Text comes back in lower
// case.
TEST(PioWordsOf, GroupsAndDelaysAreOneWordEach) {
    auto texts = [](std::string_view text) {
        std::vector<std::string> words;
        const WordCursor cursor = wordCursorOf(text);
        for (const PioWord& word : allWords(cursor))
            words.push_back((word.kind == PioWordKind::Group ? "G" : word.kind == PioWordKind::Delay ? "D" : "") +
                            std::string(word.text()));
        return words;
    };
    using Words = std::vector<std::string>;
    EXPECT_EQ(texts("SET X, (NUM_CYCLES - 1)"), (Words{"set", "x", "G(num_cycles - 1)"}));
    EXPECT_EQ(texts("nop [ BIT_DELAY - 1 ] side 0"), (Words{"nop", "D[ bit_delay - 1 ]", "side", "0"}));
    EXPECT_EQ(texts("set pins,5(drive) x"), (Words{"set", "pins", "5", "G(drive)", "x"}));
    EXPECT_EQ(texts("a ((b) c) d"), (Words{"a", "G((b) c)", "d"}));
    EXPECT_EQ(texts("a (b c"), (Words{"a", "(b", "c"}));  // unclosed: plain words
    EXPECT_EQ(texts("nop [3"), (Words{"nop", "[3"}));
    EXPECT_EQ(texts("mov x,~osr"), (Words{"mov", "x", "~osr"}));
    EXPECT_EQ(texts(""), Words{});
    EXPECT_EQ(texts("((a) b"), (Words{"(", "G(a)", "b"}));  // the outer one is not closed
    // Unclosed brackets in bulk cost one pass, not one per bracket.
    EXPECT_EQ(pioWordsOf(std::string(200000, '(') + std::string(200000, '[')).size(), 400000u);
}

// The plain form: every bracket's closing looked up in a table of the whole line.
std::vector<std::string> wordsByTable(std::string_view text) {
    std::vector<std::size_t> closing(text.size(), std::string_view::npos), open;
    // Walks from the end so that square holds the nearest closing bracket to the right. Square
    // brackets do not nest: in "[[a]" both opening ones get the same closing position.
    for (std::size_t at = text.size(), square = std::string_view::npos; at-- > 0;) {
        if (text[at] == ']') square = at;
        else if (text[at] == '[') closing[at] = square;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Round brackets do nest, so a stack pairs each closing one with the latest still open.
        // For "((a) b" the inner bracket is paired and the outer keeps npos, which marks it as
        // unclosed.
        if (text[at] == '(') open.push_back(at);
        else if (text[at] == ')' && !open.empty()) {
            closing[open.back()] = at;
            open.pop_back();
        }
    }
    std::vector<std::string> words;
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
    for (std::size_t at = 0; at < text.size();) {
        if (separator(text[at])) {
            ++at;
            continue;
        }
        // A closed bracket makes one word up to its partner, separators included.
        std::size_t end = text[at] == '(' || text[at] == '[' ? closing[at] : std::string_view::npos;
        // An unclosed bracket or a plain character runs up to the next separator or opening
        // bracket. The first character is taken without a check, so a lone "(" becomes a word and
        // the loop moves on.
        if (end == std::string_view::npos)
            for (end = at; end + 1 < text.size() && !separator(text[end + 1]) && text[end + 1] != '(' && text[end + 1] != '[';)
                ++end;
        words.emplace_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    return words;
}

TEST(PioWordsOf, AgreesWithATableOfEveryClosingOnRandomBrackets) {
    std::mt19937 random(5);
    // Lower case only, because the table version does not change letter case while pioWordsOf
    // does.
    const char pieces[] = {'(', ')', '[', ']', ' ', 'a', ','};
    for (int n = 0; n < 5000; ++n) {
        std::string text;
        for (auto length = random() % 24; length > 0; --length) text.push_back(pieces[random() % std::size(pieces)]);
        std::vector<std::string> words;
        for (const PioWord& word : pioWordsOf(text)) words.emplace_back(word.text());
        EXPECT_EQ(words, wordsByTable(text)) << text;
    }
}

// The percent sign, a name and the brace are all needed, which keeps binary numbers such as "%101"
// from being taken for the start of a foreign block. Text after the brace is allowed.
TEST(ForeignCode, OpensWithPercentNameBraceAndClosesWithPercentBrace) {
    for (const char* line : {"% c-sdk {", "  %c-sdk{", "%\tpython {", "% c-sdk {  // helpers"})
        EXPECT_TRUE(opensForeignCode(line)) << line;
    for (const char* line : {"%}", "% {", "%101", "set x %101", "% c-sdk"}) EXPECT_FALSE(opensForeignCode(line)) << line;
    EXPECT_TRUE(closesForeignCode("  %}"));
    EXPECT_FALSE(closesForeignCode("} %"));
}

}  // namespace
}  // namespace corvane
