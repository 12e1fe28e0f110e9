// End-to-end tests of #REPLACE and block comments: the real binary on real files,
// comparing the whole output file and the line map bytes.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;

const std::string wiring = "/* wiring\n   LEDPIN is the board LED\n*/\n";

class ReplaceE2e : public ::testing::Test {
protected:
    Sandbox box;
    fs::path lineMapPath = box.host / "DATA" / "lineno.txt";

};

TEST_F(ReplaceE2e, RulesAndBlockCommentsInHalyardMode) {
    RunResult result = box.runSource("PRINT LEDPIN\n#REPLACE LEDPIN GP25\nSETPIN LEDPIN,DOUT\n" + wiring +
                                     "PIN(ledpin)=1 ' on\nPRINT \"LEDPIN2\"; MYLEDPIN\nx = 1 ' see #REPLACE\n",
                                 "Halyard");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(box.output(),
              "PRINT GP25\r\n"
              "'#REPLACE GP25 GP25\r\n"
              "SETPIN GP25,DOUT\r\n"
              "'/* wiring\r\n"
              "'   GP25 is the board LED\r\n"
              "'*/\r\n"
              "PIN(GP25)=1 ' on\r\n"
              "PRINT \"LEDPIN2\"; MYLEDPIN\r\n"
              "x = 1 ' see #REPLACE\r\n");
    EXPECT_FALSE(fs::exists(lineMapPath));
}

// The directive line reaches the output without a line map entry; the block comment
// lines are dropped with theirs.
TEST_F(ReplaceE2e, RulesAndBlockCommentsInTillerMode) {
    RunResult result = box.runSource("'target COM3\r\n#REPLACE I I+1\r\n" + wiring + "FOR I = 1 TO 3 ' count\r\nx = 1 ' see #REPLACE\r\n",
                                 "Tiller");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(box.output(), "'target COM3\r\n'#REPLACE I+1+1 I+1+1\r\nFOR I+1+1 = 1 TO 3\r\nx = 1\r\n");
    EXPECT_EQ(readBytes(lineMapPath), entries({1, 1, 6, 7}));
}

}  // namespace
