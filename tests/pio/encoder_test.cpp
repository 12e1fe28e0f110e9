/*
 * Checks the 16-bit words that single lines of PIO source assemble to, and the reports made when a
 * line cannot be encoded. A test hands a line to assemble, compares the result with word(...),
 * done or nothing, and then looks at the report text, the error count and the next free address.
 * Report text and addresses build up from call to call, so loops that expect reports clear them
 * first and long tables set the address back. Side-set state decides how the five bits above the
 * operands are shared with the delay, so it has to be in place before the line is assembled. The
 * decode tests go the other way, from a word to listing text.
 */
#include "pio/encoder.h"

#include <gtest/gtest.h>

#include "pio_harness.h"

namespace corvane {
namespace {

// GoogleTest builds a new fixture for each TEST_F, so the labels below are set again every time.
// Within one test nothing is reset by itself: side-set fields, addresses and reports carry over
// from one row of a table to the next.
class Encoder : public ::testing::Test, public PioHarness {
protected:
    // Label names are stored in lower case with their colon, and "JMP X-- Loop" still finds
    // "loop:" at 3. The names "a:", "x:" and "pinwait:" are there because they could be mistaken
    // for a number or a condition. "far:" lies at 33, beyond the last address 31, so that a label
    // which is found can still be refused.
    Encoder() {
        setLabels(pio.machines[0][0], {{"loop:", 3}, {"a:", 4}, {"pinwait:", 6}, {"x:", 7}, {"far:", 33}});
        // The second machine of the same PIO owns this label; a jump from the first machine must
        // not find it.
        setLabels(pio.machines[0][1], {{"other:", 9}});
    }

    // SIDESET_COUNT and SIDE_EN of the current machine, as .side_set leaves them.
    void sideSet(std::uint32_t count, bool opt) {
        PioMachine& m = machine();
        // The count fills the top three bits, 31 to 29. They are cleared first because a loop
        // calls this again and again: a count of 2 merely ORed onto an earlier 1 would read as 3.
        // The count must stay below 8, or its upper bits are shifted out.
        m.pinctrl = (m.pinctrl & 0x1FFFFFFF) | count << 29;
        // Bit 30 makes the side value optional. It is cleared as well as set, so a row without opt
        // can follow one that had it.
        m.execctrl = (m.execctrl & ~0x40000000u) | (opt ? 0x40000000u : 0);
    }
};

// Covers the accepted spellings: commas or spaces, either letter case, the number bases, glued
// operators and optional keywords in varying order. One expected word often stands beside several
// spellings of the same instruction.
TEST_F(Encoder, WordsOfEveryInstructionForm) {
    struct Case {
        const char* line;
        std::int64_t word;
    };
    // The words are built from fields. For "wait 1 irq 3 rel" they are 0x2000 for wait, 0x80 for
    // polarity 1, 0x40 for the irq source, 0x10 for rel and 3 for the index, which gives 0x20D3. A
    // delay adds its value times 0x100, so "nop [31]" is 0xA042 + 0x1F00 = 0xBF42. A bit count of
    // 32 does not fit in five bits and is stored as 0, as in "in x, 32" with 0x4020. Where block
    // and noblock both appear, the later one counts.
    const Case cases[] = {
        {"nop", 0xA042},
        {"nop [31]", 0xBF42},
        {"nop side 0", 0xA042},
        {"nop [$1f] ' delay in hex", 0xBF42},
        {"jmp 5", 0x0005},
        {"jmp !x 5", 0x0025},
        {"jmp pin 0", 0x00C0},
        {"jmp !osre 7", 0x00E7},
        {"jmp x!=y 2", 0x00A2},
        {"jmp y-- 1", 0x0081},
        {"jmp !y 1", 0x0061},
        {"jmp x != y, 2", 0x00A2},   // a condition over several words, as the SDK writes it
        {"jmp ! x 5", 0x0025},
        {"jmp ~x 5", 0x0025},
        {"jmp x -- loop", 0x0043},
        {"jmp!osre 7", 0x00E7},      // glued to the mnemonic
        {"jmp $1f", 0x001F},         // a numeric target in every base
        {"jmp &H1E", 0x001E},
        {"jmp x-- loop", 0x0043},
        {"JMP X-- Loop", 0x0043},
        {"jmp a", 0x0004},
        {"jmp pinwait", 0x0006},     // no target follows: a label, not PIN
        {"jmp x", 0x0007},
        {"wait 1 gpio 5", 0x2085},
        {"wait 0 pin 2", 0x2022},
        {"wait 1 irq 3 rel", 0x20D3},
        {"wait 0 irq 3_rel", 0x2053},
        {"wait (0) irq 7", 0x2047},  // a bracketed polarity
        {"wait (1 - 1) pin 2", 0x2022},
        {"wait &H1 gpio &H9", 0x2089},
        {"wait 1 irq 2 rel [3]", 0x23D2},
        {"in pins, 8", 0x4008},
        {"in x, 32", 0x4020},
        {"in pins, &H8", 0x4008},
        {"in isr 1", 0x40C1},
        {"out pins 1", 0x6001},
        {"out pc, 5", 0x60A5},
        {"out exec 16", 0x60F0},
        {"out pindirs 4", 0x6084},
        {"out isr 32", 0x60C0},
        {"out x &B100000", 0x6020},
        {"push", 0x8020},
        {"push iffull", 0x8060},
        {"push noblock", 0x8000},
        {"pull", 0x80A0},
        {"pull ifempty", 0x80E0},
        {"pull noblock", 0x8080},
        {"push iffull noblock", 0x8040},
        {"push noblock iffull", 0x8040},
        {"push noblock block", 0x8020},
        {"pull block ifempty [2]", 0x82E0},
        {"push [3]", 0x8320},
        {"push ifempty", 0x8020},  // the other FIFO's keyword is left for the tail
        {"pull iffull", 0x80A0},
        {"mov x, y", 0xA022},
        {"MOV X, Y", 0xA022},
        {"mov y ~ x", 0xA049},
        {"mov x ! y", 0xA02A},
        {"mov pins :: isr", 0xA016},
        {"mov exec, x", 0xA081},
        {"mov pc y", 0xA0A2},
        {"mov osr, null", 0xA0E3},
        {"mov x status", 0xA025},
        {"mov isr osr [7]", 0xA7C7},
        {"irq 3", 0xC003},
        {"irq wait 1", 0xC021},
        {"irq clear 2", 0xC042},
        {"irq set 5", 0xC005},
        {"irq nowait 0 rel", 0xC010},
        {"irq 3 rel [2]", 0xC213},
        {"irq wait 7 [2] rel", 0xC237},
        {"set pins, 1", 0xE001},
        {"set x 31", 0xE03F},
        {"set pindirs 3", 0xE083},
        {"set y GP3", 0xE043},
        {"set x &h1f [1]", 0xE13F},
        {".word $A042", 0xA042},
        {".word &HA042", 0xA042},
        {"irq &H6", 0xC006},
        {".word %101", 0x0005},
    };
    for (const Case& c : cases) {
        // The table has more rows than the 32 instruction slots, so the address is set back for
        // each row.
        pio.nextAddress[0] = 1;  // every case in the instruction memory
        std::int64_t address = pio.nextAddress[0];
        EXPECT_EQ(assemble(c.line), word(c.word)) << c.line;
        EXPECT_EQ(pio.nextAddress[0], address + 1) << c.line;
    }
    // The report is not cleared inside the loop, so this one check covers the whole table: a
    // report from any row would still be here.
    EXPECT_EQ(errorFile(), "");
    EXPECT_EQ(errorCount, 0);
}

// A refused instruction yields done instead of a word, makes exactly one report in these rows and
// still moves the address on by one. The lines after it therefore keep the addresses they would
// have had if it had been accepted, and labels do not shift.
TEST_F(Encoder, RejectedOperandsReportTheLineAndStillTakeAnAddress) {
    struct Case {
        const char* line;
        // The heading the report is filed under. The same operand can fall under different ones:
        // "nop side 1" is too big for its bits and goes to SIDE, while "nop side -1" fails the
        // range check and goes to GEN.
        const char* family;
        std::string message;
        // The word the report quotes, in lower case even if the line has capitals: "&H20" is
        // quoted as "&h20". It is empty where the operand is absent, as in "wait 1" or "in pins".
        const char* value;
    };
    // Compared character for character, including the space at either end.
    const std::string irqMessage = " Invalid interupt, valid interrupts values are (0-7). ";
    // Rows at the edges show where a range stops: 32 is refused as a set value but 33 is the first
    // bit count refused, because bit counts run from 1 to 32. An absent bit count is reported as
    // out of range, not as a separate fault. In "irq set wait 1" the first mode word is used up by
    // set, so wait is read as the irq number and fails as an undefined name.
    const Case cases[] = {
        // Names are whole words: no name of a position is found inside another word.
        {"wait 1 p 31", "WAIT", "unexpected parameter", "p"},
        {"wait 1 pins 3", "WAIT", "unexpected parameter", "pins"},
        {"in foo, 3", "GEN", "Invalid source", "foo"},
        {"out pinsfoo, 1", "GEN", "Invalid destination", "pinsfoo"},
        {"mov pinsx, y", "MOV", "Invalid operator Or destination ", "pinsx"},
        {"mov isrq, y", "MOV", "Invalid operator Or destination ", "isrq"},
        {"mov pindirs, x", "GEN", "PIO version 1 is required for 'mov pindirs'", "RP2040"},
        {"mov x, nullify", "MOV", "Invalid source", "nullify"},
        {"nop [32]", "DELAY", "Delay value > allowed maximum of 31", "32"},
        {"nop [-1]", "DELAY", "Delay value > allowed maximum of 31", "-1"},
        {"nop side 1", "SIDE", "side value too big for allocated bits", "1"},
        {"nop side -1", "GEN", "side value out of range 0-0", "-1"},
        {"wait 2 gpio 1", "WAIT", "polarity 0 or 1 expected", "2"},
        {"wait 1 foo 1", "WAIT", "unexpected parameter", "foo"},
        {"wait 1", "WAIT", "unexpected parameter", ""},
        {"wait 1 gpio 32", "GEN", "wait index out of range 0-31", "32"},
        {"wait 0 pin -1", "GEN", "wait index out of range 0-31", "-1"},
        {"wait 1 irq 8", "GEN", "wait index out of range 0-7", "8"},
        {"mov y, ~z", "MOV", "Invalid source", "z"},
        {"mov null x", "MOV", "Invalid operator Or destination ", "null"},
        {"mov x", "MOV", "Invalid source", ""},
        {"set z 1", "SET", "Invalid destination", "z"},
        {"set x 32", "GEN", "set value out of range 0-31", "32"},
        {"set pins -1", "GEN", "set value out of range 0-31", "-1"},
        {"SET Y &H20 ' wide", "GEN", "set value out of range 0-31", "&h20"},
        {"in pins 0", "GEN", "in bit count out of range 1-32", "0"},
        {"in x 33", "GEN", "in bit count out of range 1-32", "33"},
        {"in pins", "GEN", "in bit count out of range 1-32", ""},
        {"out pins 0", "GEN", "out bit count out of range 1-32", "0"},
        {"out x -1", "GEN", "out bit count out of range 1-32", "-1"},
        {"jmp 32", "GEN", "jmp address out of range 0-31", "32"},
        {"jmp x-- -1", "GEN", "jmp address out of range 0-31", "-1"},
        {"jmp far", "GEN", "jmp address out of range 0-31", "far"},  // a label past the memory
        {".word 65536", "GEN", ".word value out of range 0-65535", "65536"},
        {".word -1", "GEN", ".word value out of range 0-65535", "-1"},
        {".word 65535 [3]", "GEN", ".word takes no side-set or delay", ".word"},  // it would be lost
        {"irq 32", "IRQ", irqMessage, "32"},
        {"irq 9", "IRQ", irqMessage, "9"},
        {"irq clear -1", "IRQ", irqMessage, "-1"},
        {"irq set wait 1", "GEN", "undefined name", "wait"},  // one mode word only
    };
    for (const Case& c : cases) {
        // Each row expects a count of exactly 1, so text and count from the row before must go
        // first.
        clearReport();
        pio.nextAddress[0] = 1;  // every case in the instruction memory
        std::int64_t address = pio.nextAddress[0];
        EXPECT_EQ(assemble(c.line), done) << c.line;
        // The report is built from the source line as written, with its capitals and its remark,
        // although the quoted value is in lower case.
        EXPECT_EQ(errorFile(), rejection(c.line, c.family, c.message, c.value)) << c.line;
        EXPECT_EQ(errorCount, 1) << c.line;
        EXPECT_EQ(pio.nextAddress[0], address + 1) << c.line;
    }
}

// A bad destination does not stop the source from being checked. Both reports come out in operand
// order, and the second quotes "q" without its operator.
TEST_F(Encoder, EveryFaultOfALineIsReported) {
    EXPECT_EQ(assemble("mov z ~q"), done);
    EXPECT_EQ(errorFile(), rejection("mov z ~q", "MOV", "Invalid operator Or destination ", "z") +
                               rejection("mov z ~q", "MOV", "Invalid source", "q"));
    EXPECT_EQ(errorCount, 2);
}

// A jump to an unknown label is reported and counted, yet a word still comes back, with target 0
// and the condition kept: "jmp !x nowhere" gives 0x0020. This differs from a rejected operand,
// which yields done and no word.
TEST_F(Encoder, SoftReportsKeepTheWord) {
    struct Case {
        const char* line;
        std::int64_t word;
        const char* family;
        const char* message;
        const char* value;
        int mode;
    };
    const Case cases[] = {
        {"jmp nowhere", 0x0000, "JMP", "label not resolved", "nowhere", 1},
        {"jmp !x nowhere", 0x0020, "JMP", "label not resolved ->", "nowhere", 1},
        {"jmp other", 0x0000, "JMP", "label not resolved", "other", 1},  // a label of another machine
        {"jmp pinloop 1", 0x0000, "JMP", "label not resolved", "pinloop", 1},  // no condition begins like it
    };
    for (const Case& c : cases) {
        clearReport();
        EXPECT_EQ(assemble(c.line), word(c.word)) << c.line;
        EXPECT_EQ(errorFile(), blockText(c.family, c.message, c.value, c.mode)) << c.line;
        EXPECT_EQ(errorCount, 1) << c.line;
    }
}

// Labels are looked up in the selected state machine, but addresses are counted per PIO, since its
// four machines share one instruction memory. The jump therefore advances entry 1, for the PIO,
// although state machine 2 is selected. The condition y-- is 0x80 and the label is at 3, hence
// 0x0083.
TEST_F(Encoder, LabelsAndAddressCountOfTheCurrentMachine) {
    // The selection has to come before setLabels, because machine() returns whichever machine is
    // selected at that moment.
    pio.pio = 1;
    pio.sm = 2;
    setLabels(machine(), {{"next:", 3}});
    EXPECT_EQ(assemble("jmp y-- next"), word(0x0083));
    EXPECT_EQ(pio.nextAddress[1], 1);
    EXPECT_EQ(pio.nextAddress[0], 0);
    EXPECT_EQ(errorCount, 0);
}

// Side-set takes its bits from the top of the five-bit field and the delay keeps the rest. With
// opt, one bit of the count is the enable flag, which halves the side values. For count 3 with opt
// the field is one enable bit, two side bits and two delay bits; side 1 with delay 1 makes 10101,
// or 0x15, so the nop becomes 0xA042 + 0x1500 = 0xB542.
TEST_F(Encoder, SideSetAndDelaySplitForEveryCount) {
    struct Case {
        std::uint32_t count;
        bool opt;
        std::int64_t largestSide, largestDelay;
        const char* sideOneDelayOne;  // nop with side 1 and delay 1 where both fit
        std::int64_t word;
    };
    const Case cases[] = {
        {0, false, 0, 31, "nop side 0 [1]", 0xA142},  {1, false, 1, 15, "nop side 1 [1]", 0xB142},
        {2, false, 3, 7, "nop side 1 [1]", 0xA942},   {2, true, 1, 7, "nop side 1 [1]", 0xB942},
        {3, false, 7, 3, "nop side 1 [1]", 0xA542},   {3, true, 3, 3, "nop side 1 [1]", 0xB542},
        {4, false, 15, 1, "nop side 1 [1]", 0xA342},  {4, true, 7, 1, "nop side 1 [1]", 0xB342},
        {5, false, 31, 0, "nop side 1", 0xA142},      {5, true, 15, 0, "nop side 1", 0xB142},
    };
    for (const Case& c : cases) {
        // A row assembles six lines, and the refused ones take addresses too, so ten rows would
        // run past the 32 slots without this.
        pio.nextAddress[0] = 0;
        sideSet(c.count, c.opt);
        const std::string row = std::to_string(c.count) + (c.opt ? " opt" : "");
        const std::string side = std::to_string(c.largestSide), delay = std::to_string(c.largestDelay);
        clearReport();
        EXPECT_EQ(assemble(c.sideOneDelayOne), word(c.word)) << row;
        // With the largest side value and the largest delay all five bits are ones, whatever the
        // split, so every row expects the same word. With opt the enable flag supplies the
        // remaining one.
        EXPECT_EQ(assemble("nop side " + side + " [" + delay + "]"), word(0xBF42)) << row;  // both fields full
        EXPECT_EQ(assemble("nop"), c.count > 0 && !c.opt ? done : word(0xA042)) << row;
        // The two lines before the plain nop must add nothing to the report, so the text holds the
        // complaint about the absent side value or is empty.
        EXPECT_EQ(errorFile(), c.count > 0 && !c.opt
                                   ? rejection("nop", "SIDE",
                                               "instruction requires SIDE parameter as SIDESET OPT is not set.", "?")
                                   : "")
            << row;

        clearReport();
        const std::string tooBig = "nop side " + std::to_string(c.largestSide + 1);
        EXPECT_EQ(assemble(tooBig), done) << row;
        EXPECT_EQ(errorFile(), rejection(tooBig, "SIDE", "side value too big for allocated bits",
                                         std::to_string(c.largestSide + 1)))
            << row;

        clearReport();
        const std::string tooLong = "nop side 0 [" + std::to_string(c.largestDelay + 1) + "]";
        EXPECT_EQ(assemble(tooLong), done) << row;
        EXPECT_EQ(errorFile(), rejection(tooLong, "DELAY", "Delay value > allowed maximum of " + delay,
                                         std::to_string(c.largestDelay + 1)))
            << row;

        clearReport();
        // A negative side value is refused by the range check, whose upper limit is the largest
        // side value of the row, before the test for too many bits.
        const std::string negative = "nop side -1";
        EXPECT_EQ(assemble(negative), done) << row;
        EXPECT_EQ(errorFile(), rejection(negative, "GEN", "side value out of range 0-" + side, "-1")) << row;
    }
}

// Goes through the directives instead of setting the registers by hand. The 2 in ".side_set 2 opt"
// includes the enable bit, leaving one side bit and three delay bits: enable and side 1 are bits
// 12 and 11, so the nop becomes 0xA042 + 0x1800 = 0xB842. The second directive replaces the split
// of the first.
TEST_F(Encoder, SideSetDirectivesDecideTheSplit) {
    assemble(".side_set 1");
    EXPECT_EQ(assemble("nop side 1 [3]"), word(0xB342));
    assemble(".side_set 2 opt");
    EXPECT_EQ(assemble("nop side 1"), word(0xB842));
    EXPECT_EQ(assemble("nop [7]"), word(0xA742));
    EXPECT_EQ(errorCount, 0);
}

// Optional words such as rel, block or a pin name must be consumed before side is looked for, and
// must not swallow it. With one side bit, side 1 adds 0x1000 and the delay has four bits: "irq
// clear 1 rel" is 0xC051, and side 1 with [15] adds 0x1F00 to make 0xDF51.
TEST_F(Encoder, SideValueAfterKeywordsOfTheInstruction) {
    sideSet(1, false);
    EXPECT_EQ(assemble("wait 1 irq 2 rel side 1"), word(0x30D2));
    EXPECT_EQ(assemble("pull noblock side 1 [2]"), word(0x9280));
    EXPECT_EQ(assemble("push iffull block side 0"), word(0x8060));
    EXPECT_EQ(assemble("irq clear 1 rel side 1 [15]"), word(0xDF51));
    EXPECT_EQ(assemble("set pins GP1 side 1"), word(0xF001));
    EXPECT_EQ(assemble(".word 5"), word(5));  // a raw word needs no side value
    EXPECT_EQ(errorFile(), "");
}

// In decode mode a line is passed over before its operands are examined: even the out-of-range 99
// makes no report, and no address is taken.
TEST_F(Encoder, DecodeModeSkipsInstructionsWithoutAnAddress) {
    pio.decodeMode = true;
    for (const char* line : {"nop", ".word 7", "set pins 99"}) EXPECT_EQ(assemble(line), done) << line;
    EXPECT_EQ(pio.nextAddress[0], 0);
    EXPECT_EQ(errorFile(), "");
}

// The match is on the whole word and on lower case, so "NOP" is refused and a caller has to lower
// the word first. Directives are not counted as instructions, even .word, which does take an
// address.
TEST(InstructionWord, TheTenNamesExactly) {
    for (const char* word : {"nop", "jmp", "wait", "in", "out", "push", "pull", "mov", "irq", "set"})
        EXPECT_TRUE(isInstructionWord(word)) << word;
    for (const char* word : {"", ".word", ".decode", "NOP", "setup", "nopp", "i", "jmp:"})
        EXPECT_FALSE(isInstructionWord(word)) << word;
}

// The first .decode writes the banner and starts counting at the machine's origin, here 4; the
// second only adds its line. Decoded text is padded to 30 columns before the address. A remark
// follows with its runs of spaces reduced to one, and without a remark the directive itself is
// shown. The counter ends at 6, one past the last line, while the assembler's own address stays at
// 0.
TEST_F(Encoder, DecodeWritesTheBannerOnceAndAnAddressedLinePerValue) {
    machine().origin = 4;
    const std::string rule = "'" + std::string(76, '-');
    EXPECT_EQ(assemble(".decode $A042 '  idle   loop "), nothing);
    EXPECT_EQ(assemble(".decode &HE081"), nothing);
    EXPECT_EQ(errorFile(), "\r\n" + rule + "\r\n'                 Decoded Instructions \r\n" + rule + "\r\n" +
                               "NOP" + std::string(27, ' ') + "'&h4 idle loop\r\n" +
                               "SET PINDIRS &b00001(GP4-GP0)  '&h5 .decode &HE081\r\n");
    EXPECT_TRUE(pio.decodeMode);
    EXPECT_EQ(pio.decodeAddress, 6);
    EXPECT_EQ(pio.nextAddress[0], 0);
    // The directive has switched decode mode on, so an ordinary instruction is now passed over.
    EXPECT_EQ(assemble("nop"), done);
}

// The decoded text here is 32 characters, two more than the column, so the address follows
// directly with no space and nothing is cut off.
TEST_F(Encoder, DecodedTextLongerThanItsColumnStaysWhole) {
    pasm.noHints = true;
    sideSet(1, false);
    // With the banner marked as written, the listing continues from the address set below instead
    // of starting at the origin. 26 appears as &h1A.
    pio.decodeHeaderWritten = true;
    pio.decodeAddress = 26;
    EXPECT_EQ(assemble(".decode &HF081 ' led"), nothing);
    EXPECT_EQ(errorFile(), "SET PINDIRS &b00001     SIDE &b1'&h1A led\r\n");
}

}  // namespace
}  // namespace corvane
