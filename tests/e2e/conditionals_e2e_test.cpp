// End-to-end tests of defines and conditional blocks: the real binary on real files,
// comparing the whole output file and the line map bytes.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;

// Numbered by line: 1 'target, 2 #DEFINE, 3-13 the nested blocks, 14 a stray #ENDIF,
// 15-19 a block #ELSE switches on, 20 the last line.
const std::string nestedSource =
    "'target COM3\n"
    "#DEFINE Fast\n"
    "#IFDEF FAST\n"
    "a = 1 ' fast\n"
    "  #IFNDEF SLOW\n"
    "b = 2\n"
    "  #ELSE\n"
    "c = 3\n"
    "  #ENDIF\n"
    "#IFDEF SLOW\n"
    "#DEFINE HIDDEN\n"
    "#ENDIF\n"
    "#ENDIF\n"
    "#ENDIF\n"
    "#IFDEF HIDDEN\n"
    "d = 4\n"
    "#ELSE\n"
    "' shown\n"
    "#ENDIF\n"
    "e = 5\n";

class ConditionalsE2e : public ::testing::Test {
protected:
    Sandbox box;
    fs::path lineMapPath = box.host / "DATA" / "lineno.txt";

};

TEST_F(ConditionalsE2e, NestedBlocksInTillerMode) {
    RunResult result = box.runSource(nestedSource, "Tiller");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(box.output(), "'target COM3\r\na = 1\r\nb = 2\r\ne = 5\r\n");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 4, 6, 20}));
}

// Each directive line leaves an empty line while its level, as it leaves it, is active.
TEST_F(ConditionalsE2e, NestedBlocksInHalyardMode) {
    RunResult result = box.runSource(nestedSource, "Halyard");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(box.output(), "'target COM3\r\n\r\n"  // 'target
                        "\r\n"                  // #DEFINE
                        "\r\n"                  // #IFDEF FAST
                        "a = 1 ' fast\r\n"
                        "\r\n"                  // #IFNDEF SLOW
                        "b = 2\r\n"
                        "\r\n"                  // #ENDIF back at level 1
                        "\r\n"                  // #ENDIF of #IFDEF SLOW
                        "\r\n"                  // #ENDIF of #IFDEF FAST
                        "\r\n"                  // the stray #ENDIF
                        "\r\n"                  // #ELSE
                        "' shown\r\n"
                        "\r\n"                  // #ENDIF
                        "e = 5\r\n");
    EXPECT_FALSE(fs::exists(lineMapPath));
}

// Thirty levels open and close again; the innermost inactive one hides its line only.
TEST_F(ConditionalsE2e, DeepNesting) {
    std::string source = "'target COM3\n";
    for (int level = 1; level <= 30; ++level) source += "#IFNDEF L" + std::to_string(level) + "\n";
    source += "deep = 1\n#IFDEF L1\nhidden = 1\n#ENDIF\n";
    for (int level = 1; level <= 30; ++level) source += "#ENDIF\n";
    source += "after = 1\n";
    RunResult result = box.runSource(source, "Tiller");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(box.output(), "'target COM3\r\ndeep = 1\r\nafter = 1\r\n");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 32, 66}));
}

}  // namespace
