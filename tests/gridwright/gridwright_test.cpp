/*
 * Checks how convertConfiguration turns a configuration text into either the text of a CSub
 * program or one error message. The layout is compared once as a whole program; the number cases
 * then go through dataWords, which strips the frame so that a table row needs to hold only the
 * expected words. Failing input must give the exact message with its line number and leave the
 * program empty.
 */
#include "gridwright/gridwright.h"

#include <gtest/gtest.h>

namespace corvane::gridwright {
namespace {

// The data words of a program, as one space-separated text: what lies between the
// offset line and "End CSub".
std::string dataWords(const std::string& program) {
    // find takes the first match, and the offset line stands before the data, so a data word that
    // is also zero, as in the 0,1,2,3 case, is not mistaken for it.
    const std::string start = "00000000\r\n", end = "End CSub\r\n";
    std::size_t from = program.find(start);
    // A failed conversion has an empty program; this text equals no list of words, so the
    // comparison fails and shows what came back.
    if (from == std::string::npos || !program.ends_with(end)) return "<no CSub: " + program + ">";
    // For the number 5 under the name t the program has 38 characters: 8 before the offset line,
    // 10 in it, 10 of data and 10 in the last line, so 38 - 10 - 8 - 10 = 10 are taken.
    std::string words = program.substr(from + start.size(), program.size() - end.size() - from - start.size());
    // A row break separates words just as a space does. The last row's break leaves one space too
    // many, removed below; empty data has none.
    for (std::size_t at; (at = words.find("\r\n")) != std::string::npos;) words.replace(at, 2, " ");
    if (!words.empty()) words.pop_back();
    return words;
}

// Nine numbers are one more than a row holds, so the ninth shows the row break.
TEST(Gridwright, ProgramLayout) {
    Conversion conversion = convertConfiguration("*integer sine tbl\r\n:size 16\r\n1,2,3,4,5,6,7,8,9\r\n");
    EXPECT_EQ(conversion.error, "");
    EXPECT_EQ(conversion.program,
              "CSub tbl\r\n"
              "00000000\r\n"
              "00000001 00000002 00000003 00000004 00000005 00000006 00000007 00000008\r\n"
              "00000009\r\n"
              "End CSub\r\n");
}

TEST(Gridwright, EmptyDataGivesOnlyTheOffsetWord) {
    EXPECT_EQ(convertConfiguration("*byte k Empty\n:size 0\n\n").program, "CSub Empty\r\n00000000\r\nEnd CSub\r\n");
}

struct NumberCase {
    const char* type;
    const char* data;   // the lines after the first, LF separated
    const char* words;  // the data words expected
};

TEST(Gridwright, NumbersOfEachTypeAndForm) {
    // Integers may use the signed or the unsigned 32-bit range, so -1 and 4294967295 give the same
    // word. Bytes fill a word from its low end: 255, -1, -128 and &H7F are FF FF 80 7F and read
    // 7F80FFFF, and the two left over are padded with zeros to 00000A01. Prefixed numbers in a
    // float table are converted by value, so &H10 becomes 16.0, or 41800000.
    const NumberCase cases[] = {
        {"integer", "0,1,2,3", "00000000 00000001 00000002 00000003"},
        {"integer", "  10 , 11\t12,,13  ", "0000000A 0000000B 0000000C 0000000D"},
        {"integer", "-1 -2147483648 +7", "FFFFFFFF 80000000 00000007"},
        {"integer", "4294967295 2147483647", "FFFFFFFF 7FFFFFFF"},
        {"integer", "&HFF &hdeadBEEF $1f $FFFFFFFF", "000000FF DEADBEEF 0000001F FFFFFFFF"},
        {"integer", "&B101 &b0 %11111111", "00000005 00000000 000000FF"},
        {"integer", "1 ' a comment, 2\n' a whole comment line 3\n:option 4\n  :option 5\n6", "00000001 00000006"},
        {"Integer", "1\r\n2\r3", "00000001 00000002 00000003"},
        {"float", "1 1.5 -2 0.5 .25 3.", "3F800000 3FC00000 C0000000 3F000000 3E800000 40400000"},
        {"float", "1e3 -2.5E-1 +1E+1 -0", "447A0000 BE800000 41200000 80000000"},
        {"float", "&H10 $FF %10", "41800000 437F0000 40000000"},
        {"byte", "1,2,3,4", "04030201"},
        {"byte", "1,2,3,4,5", "04030201 00000005"},
        {"byte", "255 -1 -128 &H7F %1 $A", "7F80FFFF 00000A01"},
    };
    for (const NumberCase& c : cases) {
        Conversion conversion = convertConfiguration("*" + std::string(c.type) + " kind t\n" + c.data + "\n");
        EXPECT_EQ(conversion.error, "") << c.type << " «" << c.data << "»";
        EXPECT_EQ(dataWords(conversion.program), c.words) << c.type << " «" << c.data << "»";
    }
}

struct ErrorCase {
    const char* configuration;
    const char* error;
};

TEST(Gridwright, ConfigurationsThatCannotBeConverted) {
    const ErrorCase cases[] = {
        {"", "line 1: expected \"*type kind name\""},
        {"integer sine tbl\n1\n", "line 1: expected \"*type kind name\""},
        {"*integer tbl \n1\n", "line 1: expected \"*type kind name\""},
        {"*double sine tbl\n1\n", "line 1: unknown type \"double\" (integer, float or byte)"},
        {"*integer k t\n:x\n1,2\n3,x4\n", "line 4: bad number \"x4\""},
        {"*integer k t\n1.5\n", "line 2: bad number \"1.5\""},
        {"*integer k t\n-&H1\n", "line 2: bad number \"-&H1\""},
        {"*integer k t\n&H\n", "line 2: bad number \"&H\""},
        {"*integer k t\n&B102\n", "line 2: bad number \"&B102\""},
        {"*integer k t\n$\n", "line 2: bad number \"$\""},
        {"*integer k t\n-\n", "line 2: bad number \"-\""},
        {"*integer k t\n4294967296\n", "line 2: number out of range for integer: \"4294967296\""},
        {"*integer k t\n-2147483649\n", "line 2: number out of range for integer: \"-2147483649\""},
        {"*integer k t\n&H100000000\n", "line 2: number out of range for integer: \"&H100000000\""},
        {"*integer k t\n99999999999999999999999\n",
         "line 2: number out of range for integer: \"99999999999999999999999\""},
        {"*byte k t\n256\n", "line 2: number out of range for byte: \"256\""},
        {"*byte k t\n-129\n", "line 2: number out of range for byte: \"-129\""},
        {"*float k t\n1e39\n", "line 2: number out of range for float: \"1e39\""},
        {"*float k t\ninf\n", "line 2: bad number \"inf\""},
        {"*float k t\nnan\n", "line 2: bad number \"nan\""},
        {"*float k t\n1e\n", "line 2: bad number \"1e\""},
        {"*float k t\n.\n", "line 2: bad number \".\""},
        {"*float k t\n1.2.3\n", "line 2: bad number \"1.2.3\""},
    };
    for (const ErrorCase& c : cases) {
        Conversion conversion = convertConfiguration(c.configuration);
        EXPECT_EQ(conversion.error, c.error) << "«" << c.configuration << "»";
        // Numbers read before the bad one, such as 1, 2 and 3 before x4, must not leave a partial
        // program.
        EXPECT_EQ(conversion.program, "") << "«" << c.configuration << "»";
    }
}

TEST(Gridwright, ByteOrderMarkIsSkipped) {
    EXPECT_EQ(dataWords(convertConfiguration("\xEF\xBB\xBF*integer k t\n5\n").program), "00000005");
}

}  // namespace
}  // namespace corvane::gridwright
