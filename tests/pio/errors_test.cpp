/*
 * Checks assembler error reports at two levels. The plain tests call pioErrorBlock and compare the
 * lines it returns; the fixture tests go through reportPioError and rejectPioLine and compare the
 * exact bytes that reach the error file, together with the error count. Both levels build their
 * expectations from the same two frame lines, so a change to the frame is made once here, while a
 * change to a family's body touches its row in the table.
 */
#include "pio/errors.h"

#include <gtest/gtest.h>

#include "pio_harness.h"

namespace corvane {
namespace {

const std::string marker = "       ^^^^^^^^^^^^^^ ERROR THIS LINE ^^^^^^^^^^^^^^^^^^^^^^^^^^";
const std::string rule = "       " + std::string(59, '-');

// The body comes in by value, so adding the frame lines changes a copy and the const table rows
// stay as written.
std::vector<std::string> framed(std::vector<std::string> body) {
    body.insert(body.begin(), marker);
    body.push_back(rule);
    return body;
}

// Lines are compared exactly, with indents and trailing blanks: WAIT bodies start one column
// further right than MOV, IRQ and SET bodies. GEN, SIDE and DELAY share the one-line form, message
// then value in brackets.
TEST(PioErrorBlock, WholeTextOfEveryFamily) {
    struct Case {
        const char* family;
        const char* message;
        // For DIR this holds the allowed range, since the rejected number is already part of the
        // message: "0-31" ends up after "Allowed value:".
        const char* value;
        int mode;
        std::vector<std::string> body;
    };
    const Case cases[] = {
        {"JMP", "Label not found", "loop2:", 1, {"       Label not found loop2:", "        Check labels match in source"}},
        {"WAIT",
         "Invalid source",
         "bogus",
         0,
         {"       !!! SYNTAX Error!!", "       Invalid source bogus", "        Allowed syntax are: ",
          "           WAIT <polarity> GPIO <gpio_num> ", "           WAIT <polarity> PIN <pin_num>",
          "           WAIT <polarity> IRQ <irq_num> (rel)", "           ()brackets indicates parameter is optional",
          "           polarity is 0 or 1", "           gpio_num is actual GPIO pin number 1-32",
          "           pin_num indexes a pin in the state machine s PINCTRL register",
          "           irq_num is irq number to wait on 0-7", "           irq_num rel will accept irq 0-7 "}},
        {"MOV",
         "Invalid source",
         "bogus",
         0,
         {"      !!! SYNTAX Error!!", "      Invalid source bogus", "       Allowed syntax is: ",
          "         MOV <source> (op) <destination> ",
          "         MOV [PINS|X|Y|NULL|STATUS|ISR|OSR] ([!|~|::]) [PINS|X|Y|EXEC|PC|ISR|OSR]",
          "         ()brackets indicates parameter is optional"}},
        {"IRQ",
         "Invalid source",
         "bogus",
         0,
         {"      !!! SYNTAX Error!!", "      Invalid source bogus", "       Allowed syntax are: ",
          "         IRQ <irq_num> (_rel) ", "         IRQ SET <irq_num> (_rel)", "         IRQ NOWAIT <irq_num> (_rel)",
          "         IRQ WAIT <irq_num> (_rel)", "         IRQ CLEAR <irq_num> (_rel) ",
          "         ()brackets indicates parameter is optional", "         polarity is 0 or 1",
          "         gpio_num is actual GPIO pin number 1-32",
          "         pin_num indexes a pin in the state machine's PINCTRL register",
          "         irq_num is irq number to wait on 0-7", "         irq_num rel will accept irq 0-7??????????????? "}},
        {"SET",
         "Invalid source",
         "bogus",
         0,
         {"      !!! SYNTAX Error!!", "      Invalid source bogus", "       Allowed syntax are: ",
          "         SET <destination> <value. ", "         SET [PINS|X|Y|PINDIRS] <value>",
          "         <value> is 0-31 and is applied the 5 data bits"}},
        {"DIR", ".jmp_pin Invalid Value 40", "0-31", 0,
         {"      !!! DIRECTIVE OUT of RANGE!!", "      .jmp_pin Invalid Value 40 Allowed value: 0-31"}},
        {"GEN", "Invalid source", "bogus", 0, {"       Invalid source (bogus)"}},
        {"SIDE", "Invalid source", "bogus", 0, {"       Invalid source (bogus)"}},
        {"DELAY", "Invalid source", "bogus", 0, {"       Invalid source (bogus)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pioErrorBlock(c.family, c.message, c.value, c.mode), framed(c.body)) << c.family;
}

TEST(PioErrorBlock, FamiliesAreMatchedExactlyAndOnlyJmpLooksAtTheMode) {
    // Lower case "wait" is not the WAIT family, so it gets the one-line form and no syntax help.
    EXPECT_EQ(pioErrorBlock("wait", "m", "v", 0), framed({"       m (v)"}));
    EXPECT_EQ(pioErrorBlock("DIR", "m", "v", 1), pioErrorBlock("DIR", "m", "v", 0));
    EXPECT_EQ(pioErrorBlock("WAIT", "m", "v", 1), pioErrorBlock("WAIT", "m", "v", 0));
}

// The harness is a base class and c a member, so the state that context() hands over exists before
// c is built. Each test gets a fresh fixture, hence a count that starts at zero and an empty error
// file.
class PioErrorReport : public ::testing::Test, public PioHarness {
protected:
    PioContext c = context();
};

TEST_F(PioErrorReport, EachBlockIsWrittenInCrLfLinesAndCounted) {
    reportPioError(c, "JMP", "Label not found", "loop2:", 1);
    EXPECT_EQ(errorFile(), marker + "\r\n       Label not found loop2:\r\n        Check labels match in source\r\n" +
                               rule + "\r\n");
    // The count goes up by one per block, not per line: four lines were written here.
    EXPECT_EQ(errorCount, 1);
    reportPioError(c, "GEN", ".side_set has range 0-5 Invalid value ", "7", 0);
    EXPECT_EQ(errorCount, 2);
}

TEST_F(PioErrorReport, RejectedLineStandsAboveItsBlock) {
    // The source line is written unchanged, with its indent and its remark, ahead of the marker
    // that points up at it. Line and block together count as one error.
    rejectPioLine(c, "  .set_count 9 ' pins", "DIR", ".set_count Invalid Value 9", "0-5");
    EXPECT_EQ(errorFile(), "  .set_count 9 ' pins\r\n" + marker +
                               "\r\n      !!! DIRECTIVE OUT of RANGE!!\r\n"
                               "      .set_count Invalid Value 9 Allowed value: 0-5\r\n" +
                               rule + "\r\n");
    EXPECT_EQ(errorCount, 1);
}

}  // namespace
}  // namespace corvane
