#include "pio/operands.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(OperandValue, NumberForms) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"", 0},         {"GP", 0},         {"gp12", 12},     {"&h1f", 31},     {"&B101", 5},   {"$1f", 31},
        {"%101", 5},     {" 7", 7},         {"-7", -7},       {"0x1F", 0},      {"1.9", 1},     {"2E6", 2000000},
        {"1.5e1", 15},   {"2.5e0", 2},      {"3.5e0", 4},     {"$1E", 0},       {"&H1E", 30},   {"4294967295", -1},
        {"$FFFFFFFF", -1}, {"3]", 3},       {"125e6", 125000000}, {"-2.5E0", -2}, {"1E", 1},    {"e5", 0},
        {"&H1F&H", 31},  {"GP&H10", 16},
    };
    for (const Case& c : cases) EXPECT_EQ(operandValue(c.text), c.expected) << c.text;
}

TEST(IntegerValue, PlainRule) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"-$10", -16}, {"+8", 8}, {"$1E", 30}, {"&H1F", 0}, {"1e3", 1}, {"%101", 5}, {"12ab", 12},
        {"1.9", 1},    {"0x1F", 0}, {"abc", 0}, {"\t 5", 5}, {"", 0},   {"-", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(integerValue(c.text), c.expected) << c.text;
}

TEST(IsPlainNumber, OnlyTheCanonicalDecimalForm) {
    for (const char* text : {"0", "31", "-1", "17"}) EXPECT_TRUE(isPlainNumber(text)) << text;
    for (const char* text : {"017", "+5", "a", "x1", "loop", "$11", "-0", ""}) EXPECT_FALSE(isPlainNumber(text)) << text;
}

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
    EXPECT_EQ(binaryTextValue(std::string(32, '1')), -1);
}

TEST(NormalizePioLine, GroupsCommasSpacesAndCase) {
    EXPECT_EQ(normalizePioLine("  SET   PINS,  1   (drive the led)"), "set pins 1");
    EXPECT_EQ(normalizePioLine("set pins,"), "set pins ");
    EXPECT_EQ(normalizePioLine("x ) y (z)"), "x ) y (z)");
    EXPECT_EQ(normalizePioLine("a (b) c (d)"), "a c");
    EXPECT_EQ(normalizePioLine("in\tpins 1"), "in\tpins 1");
    EXPECT_EQ(normalizePioLine(""), "");
}

TEST(WordCursor, WalksTheWordsAndThenGivesEmpty) {
    WordCursor cursor = wordCursorOf("jmp x-- loop");
    EXPECT_EQ(firstWord(cursor), "jmp");
    EXPECT_EQ(nextWord(cursor), "x--");
    EXPECT_EQ(nextWord(cursor), "loop");
    EXPECT_EQ(nextWord(cursor), "");
    EXPECT_EQ(firstWord(cursor), "jmp");
}

TEST(DirectiveValueText, SecondWordOfTheRawLine) {
    EXPECT_EQ(directiveValueText(".set_base  GP5 ' data pin"), "GP5");
    EXPECT_EQ(directiveValueText(".origin 8,x"), "8,x");
    EXPECT_EQ(directiveValueText(".pio"), "");
    EXPECT_EQ(directiveValueText("  .sm   2  "), "2");
}

TEST(PioProgramName, TextAfterTheDirectiveWord) {
    EXPECT_EQ(pioProgramNameOf("  .program blink"), "blink");
    EXPECT_EQ(pioProgramNameOf(".program blink ' my program"), "blink ");
    EXPECT_EQ(pioProgramNameOf(".program a;b'c"), "a");
    EXPECT_EQ(pioProgramNameOf(".program"), "");
}

TEST(WithoutPioComment, CutsAtTheFirstApostrophe) {
    EXPECT_EQ(withoutPioComment("loop:   ' start"), "loop:");
    EXPECT_EQ(withoutPioComment("  nop  "), "  nop");
    EXPECT_EQ(withoutPioComment("' all comment"), "");
}

}  // namespace
}  // namespace corvane
