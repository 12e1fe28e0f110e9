// A whole PIO program through the assembler alone, as the two readings of a source take
// it: pass 1 over its lines, then the second reading and the end of the block.
#include <gtest/gtest.h>

#include <sstream>

#include "pio/commands.h"
#include "pio/pass1.h"
#include "pio_harness.h"

namespace corvane {
namespace {

// The generated commands, without the listing comment after each PIO PROGRAM LINE.
std::vector<std::string> commandsOf(const std::string& text) {
    std::vector<std::string> commands;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // std::getline splits at the line feed, so text with CR LF endings leaves a carriage
        // return here, which would spoil the comparison of commands that carry no listing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The cut looks for two spaces before the quote, so the single-space remark in SETPIN
        // GP25,PIO0 'SET stays in the result. Where no listing follows, find gives npos and substr
        // keeps the whole line.
        if (line.starts_with("PIO ") || line.starts_with("SETPIN ")) commands.push_back(line.substr(0, line.find("  '")));
    }
    return commands;
}

// Pass 1 has to see the whole block before the second reading starts, since a jump may name a
// label further down. The block is opened again for the second reading, and the result is the text
// that finishPioBlock returns at its end.
std::string assembleProgram(PioHarness& harness, const std::vector<std::string>& lines) {
    PioContext context = harness.context();
    openPioBlock(harness.pio, false, 1);
    for (const std::string& line : lines) pass1Line(context, line);
    startPioReading(harness.pio);
    openPioBlock(harness.pio, true, 1);
    for (const std::string& line : lines) assembleBlockLine(context, line);
    return finishPioBlock(context);
}

TEST(PioProgram, AssemblesThroughTheAssemblerAlone) {
    PioHarness harness;
    const std::string text = assembleProgram(harness, {
                                                          ".program blink",
                                                          ".pio 0",
                                                          ".sm 1",
                                                          ".side_set 1",
                                                          ".set_base 25",
                                                          ".set_count 1",
                                                          "start:",
                                                          "  set pindirs, 1 side 0",
                                                          ".wrap_target",
                                                          "loop:",
                                                          "  set pins, 1 side 1 [15] ' on",
                                                          "  set pins, 0 side 0 [15] ' off",
                                                          "  jmp loop side 0",
                                                          ".wrap",
                                                      });
    // With one side-set bit, bit 12 holds the side value and bits 11:8 the delay: set pins, 1 is
    // &hE001, side 1 adds &h1000 and [15] adds &h0F00, giving &hFF01. In the INIT line, &H24000320
    // is side-set count 1 in bits 31:29, set count 1 in 28:26 and set base 25 in 9:5; &H3080 is
    // wrap top 3 and wrap bottom 1.
    EXPECT_EQ(commandsOf(text), (std::vector<std::string>{
                                    "PIO PROGRAM LINE 0,&h00,&hE081",
                                    "PIO PROGRAM LINE 0,&h01,&hFF01",
                                    "PIO PROGRAM LINE 0,&h02,&hEF00",
                                    "PIO PROGRAM LINE 0,&h03,&h0001",
                                    "SETPIN GP25,PIO0 'SET",
                                    "SETPIN GP0,PIO0 'SIDESET",
                                    "PIO INIT MACHINE 0,1,0,&H24000320,&H3080,&HC0000,&H0",
                                    "PIO START 0,1",
                                }));
    // The source heading is the whole content expected, so a message about any line would fail
    // here as well as in the count below.
    EXPECT_EQ(harness.errorFile(), "\r\n'" + std::string(32, '-') + "Start of PIO Source Code " +
                                       std::string(45, '-') + "\r\n");
    EXPECT_EQ(harness.errorCount, 0);
}

TEST(PioProgram, ForwardJumpsFindTheLabelsOfPassOne) {
    PioHarness harness;
    const std::string text = assembleProgram(harness, {".origin 4", "jmp !x done", "nop", "done:", "jmp done"});
    // With .origin 4 the label done lies at 6, so the forward jump is the !x condition &h0020 plus
    // 6. No .set_count is given: &H14000000 holds count 5 from base 0, hence the SETPIN lines for
    // GP0 to GP4.
    EXPECT_EQ(commandsOf(text), (std::vector<std::string>{
                                    "PIO PROGRAM LINE 0,&h04,&h0026",
                                    "PIO PROGRAM LINE 0,&h05,&hA042",
                                    "PIO PROGRAM LINE 0,&h06,&h0006",
                                    "SETPIN GP0,PIO0 'SET",
                                    "SETPIN GP1,PIO0 'SET",
                                    "SETPIN GP2,PIO0 'SET",
                                    "SETPIN GP3,PIO0 'SET",
                                    "SETPIN GP4,PIO0 'SET",
                                    "PIO INIT MACHINE 0,0,0,&H14000000,&H1F000,&HC0000,&H4",
                                    "PIO START 0,0",
                                }));
    EXPECT_EQ(harness.errorCount, 0);
}

TEST(PioProgram, CheckModeListsTheLinesAndTheCommands) {
    PioHarness harness;
    harness.pioCheckMode = true;
    // The returned text is dropped because this test judges check mode by the error file.
    assembleProgram(harness, {"nop ' idle", "bogus", ".nostart"});
    const std::string& report = harness.errorFile();
    EXPECT_TRUE(report.starts_with("nop ' idle\r\nbogus\r\n")) << report;  // the rejected line, above its block
    EXPECT_NE(report.find("unknown instruction or directive (bogus)"), std::string::npos);
    EXPECT_NE(report.find("'PIO START 0,0"), std::string::npos);  // .nostart holds the start back
    // The listed lines and commands share the file with the rejection, yet just bogus counts as an
    // error.
    EXPECT_EQ(harness.errorCount, 1);
}

}  // namespace
}  // namespace corvane
