#include "core/text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace corvane {
namespace {

// Only the key's length is compared, so "#DEBUGGING" passes for "#DEBUG"; a caller that needs the
// whole word must check further.
TEST(BeginsWith, IgnoresLeadingSpacesAndCaseButNotTabs) {
    struct Case {
        const char* text;
        const char* key;
        bool expected;
    };
    const Case cases[] = {
        {"#DEBUG", "#DEBUG", true},       {"   #debug", "#DEBUG", true},  {"#DEBUGGING", "#DEBUG", true},
        {"\t#DEBUG", "#DEBUG", false},    {"x = 1 ' #DEBUG", "#DEBUG", false}, {"#DEBU", "#DEBUG", false},
        {"", "#DEBUG", false},            {"    ", "#", false},
    };
    for (const Case& c : cases) EXPECT_EQ(beginsWith(c.text, c.key), c.expected) << c.text;
}

TEST(NormalizeSpaces, TrimsAndCollapsesSpacesOnly) {
    EXPECT_EQ(normalizeSpaces("  #PASMCFG   nosetpin  showregs  "), "#PASMCFG nosetpin showregs");
    EXPECT_EQ(normalizeSpaces("a\t\tb"), "a\t\tb");
    EXPECT_EQ(normalizeSpaces("     "), "");
    EXPECT_EQ(normalizeSpaces(""), "");
}

TEST(WithoutOuterSpaces, DropsSpacesOnlyAtBothEnds) {
    EXPECT_EQ(withoutOuterSpaces("  a b  "), "a b");
    EXPECT_EQ(withoutOuterSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(withoutOuterSpaces("   "), "");
    EXPECT_EQ(withoutOuterSpaces(""), "");
}

TEST(WordOf, CountsFromOneAndIsEmptyPastTheEnd) {
    EXPECT_EQ(wordOf("#WINDELAY 20 x", 1), "#WINDELAY");
    EXPECT_EQ(wordOf("#WINDELAY 20 x", 2), "20");
    EXPECT_EQ(wordOf("#WINDELAY 20 x", 3), "x");
    EXPECT_EQ(wordOf("#WINDELAY 20 x", 4), "");
    EXPECT_EQ(wordOf("a  b", 2), "");  // split at every single space
    EXPECT_EQ(wordOf("a  b", 3), "b");
    EXPECT_EQ(wordOf("", 1), "");
}

TEST(FindIgnoringCase, FoldsAsciiLettersOnly) {
    EXPECT_EQ(findIgnoringCase("x ''TARGET y", "''target "), 2u);
    // The two texts are the capital and small form of one accented letter in UTF-8. They differ in
    // the second byte, which is not an ASCII letter, so they must not match.
    EXPECT_EQ(findIgnoringCase("\xC3\x84target", "\xC3\xA4target"), std::string::npos);
    EXPECT_EQ(findIgnoringCase("abc", "abcd"), std::string::npos);
}

// The plain search: every place from `from` on, one after another.
std::size_t everyPlace(std::string_view text, std::string_view key, std::size_t from) {
    // Needs no special case for a from past the end: the condition fails at once and npos is
    // returned.
    for (std::size_t i = from; i + key.size() <= text.size(); ++i)
        if (toLowerAscii(text.substr(i, key.size())) == toLowerAscii(key)) return i;
    return std::string::npos;
}

// The search against a plain one that tries every place, on random texts in which the
// key's first letter comes in both cases, near misses abound and matches meet the ends.
TEST(FindIgnoringCase, SameAsTryingEveryPlace) {
    std::mt19937 random(5122023);
    // The bytes 0x84 and 0xA4 differ by 0x20, just as the two cases of an ASCII letter do. A
    // search that folds by that bit without checking for a letter would wrongly match them.
    const std::string alphabet = "aAbB+ \x84\xA4";
    const std::vector<std::string> keys = {"a", "A", "ab", "aB", "Ba", "aab", "+a", "+", "a+ b", "\xA4"};
    for (int round = 0; round < 3000; ++round) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 12)(random), ' ');
        for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        const std::string& key = keys[round % keys.size()];
        // The start may lie one place past the end of the text, where the search must report npos
        // and read nothing.
        const std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size() + 1)(random);
        ASSERT_EQ(findIgnoringCase(text, key, from), everyPlace(text, key, from)) << text << " / " << key << " from " << from;
    }
}

// A match at every distance from the start of the search up to a few thousand places,
// in the one letter case that the text holds, with the text running on behind it.
TEST(FindIgnoringCase, FindsAMatchAtEveryDistance) {
    for (std::size_t distance = 0; distance < 5000; ++distance) {
        const std::string text = std::string(distance, '.') + "BAUD0" + "..";
        ASSERT_EQ(findIgnoringCase(text, "baud0"), distance);
        // Starting at 1 skips a match at distance 0, and the text holds no second one; at any
        // other distance the answer stays the same.
        ASSERT_EQ(findIgnoringCase(text, "BAUD0", 1), distance == 0 ? std::string::npos : distance);
    }
}

// Long texts in which the key's first letter is rare, often in one case only, so that
// matches and near misses lie far apart, across the search's growing windows and their
// borders.
TEST(FindIgnoringCase, SameAsTryingEveryPlaceOnLongSparseTexts) {
    std::mt19937 random(21122025);
    const auto number = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    const std::vector<std::string> keys = {"baud0", "BAUD0", "b", "B+", "+b"};
    const std::vector<std::string> seeds = {"BAUD0", "bAuD0", "BAUD", "B", "b", "+", "baud0x"};
    for (int round = 0; round < 300; ++round) {
        std::string text(number(6000), '.');
        const bool oneCase = round % 2 == 0;  // the lower case "b" never occurs
        // Between none and five seeds are inserted, not written over the dots, because the
        // replaced length is 0. A later seed may split an earlier one, which makes further near
        // misses.
        for (std::size_t i = number(6); i > 0 && !text.empty(); --i) {
            std::string seed = seeds[number(seeds.size())];
            if (oneCase) seed = toUpperAscii(seed);
            text.replace(number(text.size()), 0, seed);
        }
        const std::string& key = keys[number(keys.size())];
        std::size_t from = number(text.size() + 2);
        // Follows up to eight matches in a row, each search starting one place after the last
        // match, so that starts close behind a match are tried too.
        for (int search = 0; search < 8; ++search) {
            const std::size_t expected = everyPlace(text, key, from);
            ASSERT_EQ(findIgnoringCase(text, key, from), expected) << key << " from " << from << " in " << text.size();
            if (expected == std::string::npos) break;
            from = expected + 1;
        }
    }
}

TEST(DropLastCharacters, CountsCodePointsAndLoneBytes) {
    EXPECT_EQ(dropLastCharacters("PROG.BAS", 4), "PROG");
    // The literal is split because a hex escape takes in every hex digit after it, and "B" and "A"
    // would be read as part of it. The euro sign goes as one character, with B, A and S making up
    // the four.
    EXPECT_EQ(dropLastCharacters("PROG\xE2\x82\xAC" "BAS", 4), "PROG");  // a three-byte character
    EXPECT_EQ(dropLastCharacters("PROG\xFF" "BAS", 4), "PROG");          // an invalid byte counts as one
    EXPECT_EQ(dropLastCharacters("BAS", 4), "");
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    // The loop has no step of its own: nextLine moves pos past each line end and returns false
    // once pos reaches the end.
    for (std::size_t pos = 0; nextLine(text, pos, line);) lines.push_back(line);
    return lines;
}

TEST(NextLine, EndsLinesAtCrLfOrCrLf) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitLines(""), Lines{});
    EXPECT_EQ(splitLines("a"), Lines{"a"});
    EXPECT_EQ(splitLines("a\n"), Lines{"a"});
    EXPECT_EQ(splitLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("\n\n"), (Lines{"", ""}));
    EXPECT_EQ(splitLines("a\n\rb"), (Lines{"a", "", "b"}));  // LF then CR is two line ends
    // The length is given because the zero byte would otherwise end the literal. nextLine must
    // treat that byte as ordinary text.
    EXPECT_EQ(splitLines(std::string("a\0b\n", 4)), Lines{std::string("a\0b", 3)});
}

// The line ends found a word at a time are the ones a byte-by-byte walk finds, and so
// are the marks before them: '#' beside the bytes that differ from it in the lowest bit
// ('"'), which a borrow between the bytes of a word could make look like marks, and the
// pair of '&' and a q in either case beside the bytes that differ from them in bit 5 or
// bit 7.
TEST(NextLine, AgreesWithAWalkByBytesOnRandomTexts) {
    std::mt19937 random(12);
    const char alphabet[] = {'a', ' ', '\r', '\n', '\x8D', '\x8A', '\0', '\t', '#', '"', '&', '\'',
                             'q', 'Q', '\x06', '\xA6', '\xD1', '\xF1', '\x11'};
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        for (auto length = random() % 200; length > 0; --length)
            text.push_back(random() % 4 == 0 ? alphabet[random() % std::size(alphabet)] : 'x');
        std::vector<std::string> walked, marked, otherMarked;
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t end = pos;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
            walked.push_back(text.substr(pos, end - pos));
            if (walked.back().find('#') != std::string::npos) marked.push_back(walked.back());
            if (containsIgnoringCase(walked.back(), "&q")) otherMarked.push_back(walked.back());
            pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : end < text.size() ? 1 : 0);
        }
        EXPECT_EQ(splitLines(text), walked) << n;
        std::vector<std::string> found, otherFound;
        for (std::size_t pos = 0; pos < text.size();) {
            const MarkedLine line = markedLineAt(text, pos, '#', '&', 'q');
            if (line.hasMark) found.emplace_back(line.text);
            if (line.hasPair) otherFound.emplace_back(line.text);
        }
        EXPECT_EQ(found, marked) << n;
        EXPECT_EQ(otherFound, otherMarked) << n;
    }
}

TEST(ByteOrderMark, IsDroppedOnlyAtTheStart) {
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBF#DEBUG"), "#DEBUG");
    EXPECT_EQ(withoutByteOrderMark("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

TEST(CrLfLines, AFinalCrLfStartsNoLineAndOtherLineEndsAreText) {
    // Unlike nextLine, an empty text yields one empty line here, and a lone CR or LF stays inside
    // its line.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {""}},           {"a", {"a"}},           {"a\r\n", {"a"}},       {"a\r\nb", {"a", "b"}},
        {"\r\n", {""}},       {"\r\n\r\n", {"", ""}}, {"a\nb\rc", {"a\nb\rc"}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::string> lines;
        forEachCrLfLine(text, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, expected) << text;
    }
    std::vector<std::string> pieces;
    // The result is where the unfinished text begins: "a\r\n" takes three bytes and "\r\n" two, so
    // "bc" starts at 5 and is not handed over as a piece.
    EXPECT_EQ(forEachCrLfPiece("a\r\n\r\nbc", [&](std::string_view piece) { pieces.emplace_back(piece); }), 5u);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a\r\n", "\r\n"}));
}

TEST(LeadingInteger, SignBaseDigitsAndTheEdgeOfSixtyFourBits) {
    struct Case {
        const char* text;
        bool negative;
        std::uint64_t value;
        std::size_t length;
        bool beyondInt64;
    };
    // The length counts digits alone, without blanks, sign or base mark: " \t-$1Fg" gives 2 for
    // "1F", which is 31. Reading stops at the first character that is no digit of the base, so
    // "+%102" gives binary 10, which is 2. The sign is kept apart from the magnitude, and a lone
    // "-" still counts as negative.
    const Case cases[] = {
        {" \t-$1Fg", true, 31, 2, false},
        {"+%102", false, 2, 2, false},
        {"12abc", false, 12, 2, false},
        {"-", true, 0, 0, false},
        {"$", false, 0, 0, false},
        {"x1", false, 0, 0, false},
        {"9223372036854775807", false, 9223372036854775807u, 19, false},
        {"9223372036854775808", false, 9223372036854775808u, 19, true},
        {"18446744073709551617", false, 1, 20, true},  // the value wraps; the flag stays
    };
    for (const Case& c : cases) {
        const LeadingInteger integer = readLeadingInteger(c.text);
        EXPECT_EQ(integer.negative, c.negative) << c.text;
        EXPECT_EQ(integer.magnitude.value, c.value) << c.text;
        EXPECT_EQ(integer.magnitude.length, c.length) << c.text;
        EXPECT_EQ(integer.magnitude.beyondInt64, c.beyondInt64) << c.text;
    }
    EXPECT_EQ(digitValue('F'), 15);
    // A character that is no digit gives 99, larger than any digit of base 2, 10 or 16.
    EXPECT_EQ(digitValue('g'), 99);
}

}  // namespace
}  // namespace corvane
