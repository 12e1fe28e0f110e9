/*
 * Checks the text that addProgramLine, keepDirectiveLine and finishPioBlock build for a PIO block.
 * Words and kept lines collect in pio in the order of the calls, and finishPioBlock then puts the
 * summary, the program lines and the closing SETPIN, INIT and START commands together as the text
 * that replaces the #PIOEND line. The tests set the pin fields and the machine's registers
 * directly, so both have to describe the same pins. Expected blocks are written out line by line
 * and joined with CR LF.
 */
#include "pio/commands.h"

#include <gtest/gtest.h>

#include "pio/decoder.h"
#include "pio_harness.h"

namespace corvane {
namespace {

// The line end goes between lines and not after the last, as the generated text also ends without
// one. An empty first element therefore yields a leading line end.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + lines[i];
    return text;
}

// The text must not be longer than the width, because the difference is unsigned and would wrap to
// a huge count.
std::string padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

// The fixed lines of a generated block, in the order in which they appear in it.
const std::string startRule = ";---Start of Generated Code and Commands---";
const std::string summaryHeading = "'--- Generated Instruction Summary ---";
const std::string columns = "'addr instr  source                      original comments";
const std::string columnRule = "'---- ------ ----------------------      -----------------";
const std::string commandsHeading = "'--- MMBasic Commands ---";
const std::string endRule =
    "'-------------------------- End of Generated Commands ------------------------------------------------";

// GoogleTest makes a new fixture for each test, so words, registers and modes set in one test do
// not reach the next.
class Commands : public ::testing::Test, public PioHarness {
protected:
    // What the dispatcher does with a word: its listing, then the two lines.
    void addWord(std::int64_t value, std::int64_t address, const std::string& line) {
        // The same value is used twice, for the hex field and for the decoded listing. The address
        // comes from the caller and does not advance by itself.
        addProgramLine(pio, value, address, listingText(pio, pasm.noHints, value, line));
    }
    // #PIOEND: the generated text takes the line's place.
    void finish() {
        PioContext c = context();
        lineText = finishPioBlock(c);
    }

    // Holds the text of the latest finish(); another call replaces it.
    std::string lineText;
};

// 0xE081 is SET with destination 4, PINDIRS, and data 1. Bits 28-26 of &H14000000 hold a set count
// of 5, which is why the data is shown as five binary digits for GP4-GP0 and five SETPIN lines
// follow. The summary is expected twice, in front of the block and inside it.
TEST_F(Commands, BlockWithOneSetWord) {
    pio.pioProgramName = "blink";
    addWord(0xE081, 0, "    set pindirs, 1 ' output");
    finish();
    const std::string listing = padded("SET PINDIRS &b00001(GP4-GP0)", 48) + "; output";
    const std::string summary = "'&h00 &hE081 " + listing;
    EXPECT_EQ(lineText, joined({
                                summary,
                                "",
                                "",
                                startRule,
                                "' PIO=0 State Machine=0 Program= blink",
                                "",
                                summaryHeading,
                                columns,
                                columnRule,
                                summary,
                                "",
                                commandsHeading,
                                "PIO PROGRAM LINE 0,&h00,&hE081  '" + listing,
                                "",
                                "SETPIN GP0,PIO0 'SET",
                                "SETPIN GP1,PIO0 'SET",
                                "SETPIN GP2,PIO0 'SET",
                                "SETPIN GP3,PIO0 'SET",
                                "SETPIN GP4,PIO0 'SET",
                                "",
                                "PIO INIT MACHINE 0,0,0,&H14000000,&H1F000,&HC0000,&H0",
                                "PIO START 0,0",
                                "",
                                endRule,
                            }));
}

// .side_set 4 opt, .sideset_base 6, .set_count 0, .out_base 2, .out_count 1, .origin 10,
// .frequency 2e6, a wrap around both words, .nostart, and the nosetpin and noinit options.
TEST_F(Commands, BlockWithSideSetKeptLinesAndCommentedCommands) {
    pio.pio = 1;
    pio.sm = 2;
    pio.pioProgramName = "pulse";
    pio.sideSetBase = 6;
    pio.setCount = 0;
    pio.outBase = 2;
    pio.outCount = 1;
    // Side-set count 4 in bits 31-29, out count 1 from bit 20, side-set base 6 from bit 10 and out
    // base 2 in the low bits. The count of 4 includes the enable bit of opt, so three pins remain,
    // GP6 to GP8.
    machine().pinctrl = 0x80101802;
    // Bit 30 turns on the optional side-set; the wrap runs from 10 (bits 11-7) to 11 (bits 16-12),
    // the addresses of the two words.
    machine().execctrl = 0x4000B500;
    machine().origin = 10;
    machine().frequency = 2000000;
    // With these three flags set, the SETPIN, INIT and START lines stay in the text but behind an
    // apostrophe.
    machine().noStart = true;
    pasm.noSetPin = true;
    pasm.noInit = true;

    // Kept lines appear among the program lines at the point of the call, behind a semicolon, and
    // not in the summary.
    keepDirectiveLine(pio, "  .wrap_target");
    addWord(0xB242, 10, "  nop side 1 ' high");
    addWord(0x6001, 11, "  out pins 1");
    keepDirectiveLine(pio, "  .wrap");
    finish();

    // The side-set part starts after column 23 and the comment at column 48. A source line without
    // a comment of its own, like the second, is repeated there instead.
    const std::string first = padded(padded("NOP", 23) + " SIDE &b001(GP8-GP6)", 48) + "; high";
    const std::string second = padded("OUT PINS 1(GP2)", 48) + "; out pins 1";
    const std::vector<std::string> summary = {"'&h0A &hB242 " + first, "'&h0B &h6001 " + second};
    EXPECT_EQ(lineText, joined({
                                summary[0],
                                summary[1],
                                "",
                                "",
                                startRule,
                                "' PIO=1 State Machine=2 Program= pulse",
                                "",
                                summaryHeading,
                                columns,
                                columnRule,
                                summary[0],
                                summary[1],
                                "",
                                commandsHeading,
                                ";  .wrap_target",
                                "PIO PROGRAM LINE 1,&h0A,&hB242  '" + first,
                                "PIO PROGRAM LINE 1,&h0B,&h6001  '" + second,
                                ";  .wrap",
                                "",
                                "'SETPIN GP2,PIO1 'OUT",
                                "'SETPIN GP6,PIO1 'SIDESET",
                                "'SETPIN GP7,PIO1 'SIDESET",
                                "'SETPIN GP8,PIO1 'SIDESET",
                                "",
                                "'PIO INIT MACHINE 1,2,2000000,&H80101802,&H4000B500,&HC0000,&HA",
                                "'PIO START 1,2",
                                "",
                                endRule,
                            }));
}

TEST_F(Commands, SetpinLinesHaveNoFixedLimit) {
    pio.setBase = 3;
    pio.setCount = 2;
    pio.outBase = 8;
    pio.outCount = 24;
    pio.sideSetBase = 1;
    // Adds a side-set count of 1 and keeps the other fields. Without the optional side-set the
    // whole count is pins, so GP1 alone follows the 2 SET and 24 OUT lines, 27 in all.
    machine().pinctrl |= 1u << 29;
    finish();
    std::vector<std::string> lines{"SETPIN GP3,PIO0 'SET", "SETPIN GP4,PIO0 'SET"};
    for (int pin = 8; pin < 32; ++pin) lines.push_back("SETPIN GP" + std::to_string(pin) + ",PIO0 'OUT");
    lines.push_back("SETPIN GP1,PIO0 'SIDESET");
    EXPECT_NE(lineText.find(commandsHeading + "\r\n\r\n" + joined(lines) + "\r\n\r\nPIO INIT MACHINE"),
              std::string::npos);
}

// The leading digits are the ones kept: 0x1A042 gives 1A04 and 0x123 gives 12, not the low bits.
TEST_F(Commands, HexFieldsAreCutToTheirWidth) {
    addProgramLine(pio, 0x1A042, 0x123, "NOP\r\n");
    EXPECT_EQ(pio.summaryText, "'&h12 &h1A04 NOP\r\n");
    EXPECT_EQ(pio.commandsText, "PIO PROGRAM LINE 0,&h12,&h1A04  'NOP\r\n");
}

TEST_F(Commands, PioCheckCopiesTheBlockWithoutTheLeadingSummary) {
    pioCheckMode = true;
    finish();
    const std::string block = joined({
        "",
        startRule,
        "' PIO=0 State Machine=0 Program= ",
        "",
        summaryHeading,
        columns,
        columnRule,
        "",
        commandsHeading,
        "",
        "SETPIN GP0,PIO0 'SET",
        "SETPIN GP1,PIO0 'SET",
        "SETPIN GP2,PIO0 'SET",
        "SETPIN GP3,PIO0 'SET",
        "SETPIN GP4,PIO0 'SET",
        "",
        "PIO INIT MACHINE 0,0,0,&H14000000,&H1F000,&HC0000,&H0",
        "PIO START 0,0",
        "",
        endRule,
    });
    // With no words the leading summary is empty, and only its line end remains in lineText. The
    // copy lacks that line end but has one after the last line.
    EXPECT_EQ(errorFile(), block + "\r\n");
    EXPECT_EQ(lineText, "\r\n" + block);
}

// The first run leaves pioCheckMode as the fixture has it; the second turns it on together with
// decodeMode, which must hold back the copy.
TEST_F(Commands, NoCopyOutsidePioCheckOrAfterDecode) {
    finish();
    pioCheckMode = true;
    pio.decodeMode = true;
    finish();
    EXPECT_EQ(errorFile(), "");
}

// Nothing empties the closing commands at #PIOEND, so a second #PIOEND repeats them.
TEST_F(Commands, SecondEndRepeatsTheClosingCommands) {
    finish();
    finish();
    const std::string& text = lineText;
    std::size_t first = text.find("PIO START 0,0");
    // This has to stop the test, since npos + 1 is 0 and the next search would start again from
    // the beginning.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("PIO START 0,0", first + 1), std::string::npos);
}

}  // namespace
}  // namespace corvane
