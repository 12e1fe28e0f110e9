/*
 * Feeds single lines of PIO source to the line assembler and checks the result code, the register
 * images, the assembler's own fields and the error report. Table tests mostly build a fresh
 * LineAssembler for each row, so no row sees another's changes, while the fixture tests send
 * several lines to one assembler to show what carries over. Rejected lines are checked by
 * comparing a snapshot of the state from before and after. The machine and block must be chosen
 * before a register is looked up, because directives act on the current ones.
 */
#include "pio/directives.h"

#include <gtest/gtest.h>

#include "pio_harness.h"

namespace corvane {
namespace {

// An error report is the source line as typed, this marker, the message body and then the rule.
// The tests compare whole reports, so the spacing counts.
const std::string marker = "       ^^^^^^^^^^^^^^ ERROR THIS LINE ^^^^^^^^^^^^^^^^^^^^^^^^^^\r\n";
const std::string rule = "       " + std::string(59, '-') + "\r\n";

// The line assembler on the current machine, with everything a directive may change as
// one comparable text.
struct LineAssembler : PioHarness {
    // Two snapshots are equal only if each field listed here is. A new directive that changes some
    // other field needs that field added, or a rejection test will not notice the change.
    std::string state() {
        const PioAssembler& a = pio;
        std::string text = std::to_string(a.pio) + "/" + std::to_string(a.sm) + " @" +
                           std::to_string(a.nextAddress[0]) + "," + std::to_string(a.nextAddress[1]);
        for (std::int64_t pin : {a.setBase, a.setCount, a.outBase, a.outCount, a.sideSetBase, a.inBase})
            text += " " + std::to_string(pin);
        // The machines of both blocks are included, so a write to a machine other than the current
        // one shows up too.
        for (const auto& block : a.machines)
            for (const PioMachine& m : block)
                text += " [" + std::to_string(m.execctrl) + " " + std::to_string(m.pinctrl) + " " +
                        std::to_string(m.shiftctrl) + " " + std::to_string(m.origin) + " " +
                        std::to_string(m.wrap) + " " + std::to_string(m.wrapTarget) + "]";
        return text;
    }
};

class LineAssembly : public ::testing::Test, public LineAssembler {};

// Each row runs twice. Without showRegs the line gives accepted and writes nothing; with it the
// line gives done and the error file holds the register display. The register must end the same
// both times.
TEST(RegisterDirectives, EachSetsItsFieldOnTheCurrentMachine) {
    // These values index the images array below, so the two orders must match.
    enum Image { Exec, Pin, Shift };
    struct Case {
        const char* line;
        Image image;
        std::uint32_t before, after;
    };
    // Several rows start with the field already filled, which shows that old bits are cleared:
    // .jmp_pin GP2 turns 0x1F in bits 28:24 into 0x02. A threshold of 32 is stored as 0, the same
    // as an operand of 0. The .fjoin directives set their bit with no operand and also with a 0.
    const Case cases[] = {
        {".jmp_pin 5", Exec, 0x0001F000, 0x0501F000},
        {".jmp_pin GP2", Exec, 0x1F01F000, 0x0201F000},
        {".out_en_sel 3", Exec, 0x0001F000, 0x0019F000},
        {".inline_out_en 1", Exec, 0x0001F000, 0x0005F000},
        {".out_sticky 1", Exec, 0x0001F000, 0x0003F000},
        {".out_sticky 0", Exec, 0x0003F000, 0x0001F000},
        {".status_sel 1", Exec, 0x0001F000, 0x0001F010},
        {".status_n 15", Exec, 0x0001F003, 0x0001F00F},
        {".sideset_base GP7", Pin, 0x14000000, 0x14001C00},
        {".set_count 3", Pin, 0x14000000, 0x0C000000},
        {".set_count 0", Pin, 0x14000000, 0x00000000},
        {".set_base 3", Pin, 0x14000000, 0x14000060},
        {".out_count 32", Pin, 0x14000000, 0x16000000},
        {".out_count 1", Pin, 0x17F00000, 0x14100000},
        {".out_base &H1F", Pin, 0x14000000, 0x1400001F},
        {".in_base GP8", Pin, 0x14000000, 0x14040000},
        {".in_base 8", Pin, 0x14000000, 0x14040000},
        {".push_threshold 32", Shift, 0x000C0000, 0x000C0000},
        {".push_threshold 4", Shift, 0x00FC0000, 0x004C0000},
        {".pull_threshold 1", Shift, 0x000C0000, 0x020C0000},
        {".pull_threshold 0", Shift, 0x3E0C0000, 0x000C0000},
        {".autopush 1", Shift, 0x000C0000, 0x000D0000},
        {".autopull 1", Shift, 0x000C0000, 0x000E0000},
        {".in_shiftdir 0", Shift, 0x000C0000, 0x00080000},
        {".out_shiftdir 1", Shift, 0x000C0000, 0x000C0000},
        {".out_shiftdir 0 ' right", Shift, 0x000C0000, 0x00040000},
        {".fjoin_rx", Shift, 0x000C0000, 0x800C0000},
        {".fjoin_tx 0", Shift, 0x000C0000, 0x400C0000},
    };
    for (const Case& c : cases) {
        for (bool showRegs : {false, true}) {
            LineAssembler a;
            a.pasm.showRegs = showRegs;
            a.pio.pio = 1;
            a.pio.sm = 3;
            // The pointers are taken after the block and machine are chosen, since machine()
            // follows the current pair.
            std::uint32_t* images[] = {&a.machine().execctrl, &a.machine().pinctrl, &a.machine().shiftctrl};
            *images[c.image] = c.before;
            EXPECT_EQ(a.assemble(c.line), showRegs ? done : accepted) << c.line;
            EXPECT_EQ(*images[c.image], c.after) << c.line;
            EXPECT_EQ(a.errorFile().empty(), !showRegs) << c.line;
            // The current machine is number 3 of block 1, so the first machine of block 0 must
            // keep its starting value.
            EXPECT_EQ(a.pio.machines[0][0].execctrl, 0x0001F000u) << c.line;
        }
    }
}

// Besides the register field, each pin directive stores its value in the assembler, where the
// decoder's hints read it. The six values all differ, so two swapped fields would fail.
TEST_F(LineAssembly, PinFieldsKeepTheirValues) {
    for (const char* line : {".sideset_base 7", ".set_count 3", ".set_base GP2", ".out_count 8", ".out_base 4",
                             ".in_base 9"})
        assemble(line);
    const PioAssembler& a = pio;
    EXPECT_EQ(std::vector<std::int64_t>({a.sideSetBase, a.setCount, a.setBase, a.outCount, a.outBase, a.inBase}),
              std::vector<std::int64_t>({7, 3, 2, 8, 4, 9}));
}

TEST(DirectiveRejections, ValuesOutsideTheFieldChangeNothing) {
    struct Case {
        const char* line;
        const char* message;
        const char* range;
    };
    // The message gives the evaluated operand in decimal: $20 is reported as 32, GP32 as 32 and
    // $FF as 255.
    const Case cases[] = {
        {".jmp_pin 40", ".jmp_pin Invalid Value 40", "0-31"},
        {".jmp_pin -1", ".jmp_pin Invalid Value -1", "0-31"},
        {".out_en_sel 32", ".out_en_sel Invalid Value 32", "0-31"},
        {".inline_out_en 2", ".inline_out_en Invalid Value 2", "0-1"},
        {".out_sticky 2", ".out_sticky Invalid Value 2", "0-1"},
        {".status_sel -1", ".status_sel Invalid Value -1", "0-1"},
        {".status_n 16", ".status_n Invalid Value 16", "0-15"},
        {".sideset_base 32", ".sideset_base Invalid Value 32", "0-31"},
        {".set_count 6", ".set_count Invalid Value 6", "0-5"},
        {".set_count -1", ".set_count Invalid Value -1", "0-5"},
        {".set_base GP32", ".set_base Invalid Value 32", "0-31"},
        {".out_count 33", ".out_count Invalid Value 33", "0-32"},
        {".out_base $20", ".out_base Invalid Value 32", "0-31"},
        {".in_base 100", ".in_base Invalid Value 100", "0-31"},
        {".push_threshold 33", ".push_threshold Invalid Value 33", "1-32"},
        {".pull_threshold -1", ".pull_threshold Invalid Value -1", "1-32"},
        {".autopush 2", ".autopush Invalid Value 2", "0-1"},
        {".autopull 3", ".autopull Invalid Value 3", "0-1"},
        {".in_shiftdir 2", ".in_shiftdir Invalid Value 2", "0-1"},
        {".out_shiftdir -1", ".out_shiftdir Invalid Value -1", "0-1"},
        {".origin 32", ".origin Invalid Value 32", "0-31"},
        {".origin -1", ".origin Invalid Value -1", "0-31"},
        {".pio 2", ".pio Invalid Value 2", "0-1"},
        {".pio -1", ".pio Invalid Value -1", "0-1"},
        {".sm 4", ".sm Invalid Value 4", "0-3"},
        {".sm $FF", ".sm Invalid Value 255", "0-3"},
    };
    for (const Case& c : cases) {
        LineAssembler a;
        a.pasm.showRegs = true;
        // Values other than the starting ones, so that a rejected .pio, .sm or .origin that still
        // reset something would change the snapshot.
        a.pio.pio = 1;
        a.pio.sm = 2;
        a.pio.nextAddress[1] = 6;
        const std::string before = a.state();
        EXPECT_EQ(a.assemble(c.line), done) << c.line;
        EXPECT_EQ(a.state(), before) << c.line;
        // Comparing the whole file also shows that a rejected line adds no register display,
        // although showRegs is on.
        EXPECT_EQ(a.errorFile(), std::string(c.line) + "\r\n" + marker + "      !!! DIRECTIVE OUT of RANGE!!\r\n      " +
                                     c.message + " Allowed value: " + c.range + "\r\n" + rule)
            << c.line;
        EXPECT_EQ(a.errorCount, 1) << c.line;
    }
}

// Blank lines and remarks give nothing, obeyed directives mostly accepted, labels and wrap lines
// keepLine, and instructions their word. The code done covers reported errors but also .nostart,
// so it does not by itself mean failure.
TEST(LineEntry, ResultCodes) {
    struct Case {
        const char* line;
        PioLineResult result;
    };
    // Case does not matter in .PIO or Loop:, but a directive must match as a whole word, so
    // .pioneer is not taken for .pio. Two colons, as in a:b:, do not make a label.
    const Case cases[] = {
        {"", nothing},
        {"   ' only a comment", nothing},
        {"(a remark)", nothing},
        {"; x", nothing},
        {";note x", nothing},
        {".define n 3", accepted},
        {".define public n 3", accepted},
        {".program blink", accepted},
        {".PIO 1", accepted},
        {".sm 2 ' second machine", accepted},
        {".origin 4", accepted},
        {".frequency 2e6", accepted},
        {".set_base 3", accepted},
        {".nostart", done},
        {".wrap_target", keepLine},
        {"loop:", keepLine},
        {"  Loop:  ", keepLine},
        {"\tloop:", keepLine},
        {"loop: ' start", keepLine},
        {"nopp", done},
        {"loop: nop", word(0xA042)},
        {"a:b:", done},
        {".pioneer 1", done},
    };
    for (const Case& c : cases) {
        LineAssembler a;
        a.setLabels(a.machine(), {{"loop:", 0}});  // as pass 1 found it
        EXPECT_EQ(a.assemble(c.line), c.result) << c.line;
    }
}

// The report repeats the line as typed, while the word in brackets is the lower-case form that was
// looked up.
TEST_F(LineAssembly, UnknownFirstWordIsReportedWithTheWordOfTheNormalForm) {
    EXPECT_EQ(assemble("  Sett Pins, 1 ' led"), done);
    EXPECT_EQ(errorFile(), "  Sett Pins, 1 ' led\r\n" + marker + "       unknown instruction or directive (sett)\r\n" + rule);
    EXPECT_EQ(errorCount, 1);
}

// A .define still counts after .decode, as pass 1 records it there too.
TEST_F(LineAssembly, InDecodeModeUnmatchedLinesAreSkippedSilently) {
    pio.decodeMode = true;
    for (const char* line : {"loop:", "nopp"}) EXPECT_EQ(assemble(line), done) << line;
    EXPECT_EQ(assemble(".define n 1"), accepted);
    // Unmatched lines give done here just as reported errors do; the empty error file is what
    // shows they were skipped.
    EXPECT_EQ(errorFile(), "");
}

// An instruction and a .word each take one address, moving the block's next address from 3 to 5. A
// .decode line takes none; it turns decode mode on and gives nothing.
TEST_F(LineAssembly, InstructionsAndWordsGoToTheEncoderWithTheCursorAfterTheFirstWord) {
    pio.nextAddress[0] = 3;
    EXPECT_EQ(assemble("  SET pins, 1 ' led on"), word(0xE001));
    EXPECT_EQ(assemble(".word $1234"), word(0x1234));
    EXPECT_EQ(pio.nextAddress[0], 5);
    EXPECT_EQ(assemble(".decode $A042"), nothing);
    EXPECT_TRUE(pio.decodeMode);
    EXPECT_EQ(pio.nextAddress[0], 5);
}

TEST_F(LineAssembly, ProgramNameAndBanner) {
    EXPECT_EQ(assemble("  .program blink"), accepted);
    EXPECT_EQ(pio.pioProgramName, "blink");
    EXPECT_EQ(errorFile(), "\r\n'" + std::string(32, '-') + "Start of PIO Source Code " + std::string(45, '-') + "\r\n");
    assemble(".program blink ' my program");
    // The name runs up to the apostrophe, and the space before it is kept.
    EXPECT_EQ(pio.pioProgramName, "blink ");
}

TEST_F(LineAssembly, BlockMachineOriginFrequencyAndNoStart) {
    // Stale values are planted first, so the zeros checked below must come from .pio and .sm and
    // not from a fresh machine.
    pio.nextAddress[1] = 9;
    PioMachine& m = pio.machines[1][2];
    m.noStart = true;
    m.wrap = m.wrapTarget = m.origin = 7;
    EXPECT_EQ(assemble(".pio 1"), accepted);
    EXPECT_EQ(pio.nextAddress[1], 0);
    EXPECT_EQ(assemble(".sm 2"), accepted);
    EXPECT_EQ(&machine(), &m);
    EXPECT_EQ(std::vector<std::int64_t>({m.noStart, m.wrap, m.wrapTarget, m.origin}),
              std::vector<std::int64_t>({0, 0, 0, 0}));
    assemble(".origin GP4");
    EXPECT_EQ(m.origin, 4);
    // .origin also moves the next address, but just that of the current block; block 0 stays at 0.
    EXPECT_EQ(pio.nextAddress[1], 4);
    EXPECT_EQ(pio.nextAddress[0], 0);
    assemble(".frequency 2e6");
    EXPECT_EQ(m.frequency, 2000000);
    EXPECT_EQ(assemble(".nostart"), done);
    EXPECT_TRUE(m.noStart);
    EXPECT_EQ(errorFile(), "");
}

// .wrap_target takes the next address itself, while .wrap takes the one before it, the last
// instruction placed. With the next address at 4 and then 7, the target is 4 and the wrap 6.
TEST_F(LineAssembly, WrapTargetAndWrapTakeTheAddressCount) {
    assemble(".origin 4");
    EXPECT_EQ(assemble(".wrap_target"), keepLine);
    EXPECT_EQ(debugLog(), ".wrap_target 4\r\n");
    pio.nextAddress[0] = 7;  // three instructions later
    EXPECT_EQ(assemble(".wrap"), keepLine);
    EXPECT_EQ(machine().wrapTarget, 4);
    EXPECT_EQ(machine().wrap, 6);
    // The wrap goes to bits 16:12 and the target to bits 11:7: 6<<12 is 0x6000 and 4<<7 is 0x200.
    // The starting wrap of 31 is gone.
    EXPECT_EQ(machine().execctrl, 0x00006200u);
    // A second pair for the same machine replaces both fields.
    pio.nextAddress[0] = 2;
    assemble(".wrap_target");
    pio.nextAddress[0] = 31;
    assemble(".wrap");
    // The next addresses 2 and 31 give target 2 and wrap 30, so 0x100 and 0x1E000 with no bits
    // left from the first pair.
    EXPECT_EQ(machine().execctrl, 0x0001E100u);
}

TEST_F(LineAssembly, WrapOutsideTheMemoryIsRejected) {
    struct Case {
        const char* directive;
        std::int64_t nextAddress;
        std::string body;
    };
    const Case cases[] = {
        {".wrap", 33, "       .wrap resolves to > 31 (32)\r\n"},
        {".wrap", 0, "       .wrap resolves to < 0 (-1)\r\n"},
        {".wrap_target", 32, "       .wrap_target resolves to > 31 (32)\r\n"},
    };
    for (const Case& c : cases) {
        LineAssembler a;
        a.pio.nextAddress[0] = c.nextAddress;
        const std::string before = a.state();
        EXPECT_EQ(a.assemble(c.directive), done);
        EXPECT_EQ(a.state(), before);
        EXPECT_EQ(a.errorFile(), std::string(c.directive) + "\r\n" + marker + c.body + rule);
    }
}

// Unlike the register directives, which turn from accepted to done under showRegs, a wrap line
// still gives keepLine and the display is written as well. Its two rows are the register before
// and after: target 1 sets bit 7.
TEST_F(LineAssembly, WithShowRegsTheWrapLinesAreStillKeptAndDisplayed) {
    pasm.showRegs = true;
    pio.nextAddress[0] = 1;
    EXPECT_EQ(assemble(".wrap_target ' loop"), keepLine);
    EXPECT_EQ(errorFile(), ".wrap_target ' loop\r\n3322222222221111111111 -Bits 11-7 wrap target 1\r\n"
                           "10987654321098765432109876543210\r\n"
                           "00000000000000011111000000000000\r\n"
                           "00000000000000011111000010000000(EXECCTRL)\r\n\r\n");
}

TEST(SideSet, CountEnableAndPindirsAreSetTogether) {
    struct Case {
        std::vector<const char*> lines;
        std::uint32_t pinctrl, execctrl;
    };
    // The count goes to bits 31:29 of PINCTRL, opt to bit 30 of EXECCTRL and pindirs to bit 29.
    // The count is stored as written, with the opt bit included. The word opt takes effect
    // directly after the count; following pindirs it leaves bit 30 clear. In the last row the
    // second line clears both flags set by the first.
    const Case cases[] = {
        {{".side_set 1"}, 0x34000000, 0x0001F000},
        {{".side_set 2 opt"}, 0x54000000, 0x4001F000},
        {{".side_set 2 opt pindirs"}, 0x54000000, 0x6001F000},
        {{".side_set 1 pindirs"}, 0x34000000, 0x2001F000},
        {{".side_set 2 pindirs opt"}, 0x54000000, 0x2001F000},
        {{".side_set 0"}, 0x14000000, 0x0001F000},
        {{".side_set 5 opt pindirs", ".side_set 1"}, 0x34000000, 0x0001F000},
    };
    for (const Case& c : cases) {
        LineAssembler a;
        for (const char* line : c.lines) EXPECT_EQ(a.assemble(line), accepted) << line;
        EXPECT_EQ(a.machine().pinctrl, c.pinctrl) << c.lines.back();
        EXPECT_EQ(a.machine().execctrl, c.execctrl) << c.lines.back();
    }
}

TEST(SideSet, RejectionsChangeNothing) {
    struct Case {
        const char* line;
        const char* body;
    };
    // The bracketed operand counts as one even with a space inside, and a malformed one is
    // reported as such and not as out of range. Each row expects exactly one error, so a failed
    // check must stop the line before the next check reports too.
    const Case cases[] = {
        {".side_set 6", "       .side_set has range 0-5 Invalid value  (6)\r\n"},
        {".side_set -1", "       .side_set has range 0-5 Invalid value  (-1)\r\n"},
        {".side_set 0 opt", "       .SIDE_SET x opt  must be at least 2 when OPT is used (0)\r\n"},
        {".side_set (1 +) opt", "       malformed expression ((1 +))\r\n"},
    };
    for (const Case& c : cases) {
        LineAssembler a;
        const std::string before = a.state();
        EXPECT_EQ(a.assemble(c.line), done) << c.line;
        EXPECT_EQ(a.state(), before) << c.line;
        EXPECT_EQ(a.errorFile(), std::string(c.line) + "\r\n" + marker + c.body + rule) << c.line;
        EXPECT_EQ(a.errorCount, 1) << c.line;
    }
}

// One line gives two displays, PINCTRL first and then EXECCTRL. The before row of the second
// already has bit 30 set, so opt must be written before that display is made and pindirs after it.
TEST_F(LineAssembly, SideSetWithPindirsShowsBothRegisters) {
    pasm.showRegs = true;
    EXPECT_EQ(assemble(".side_set 2 opt pindirs"), done);
    const std::string heading = "10987654321098765432109876543210\r\n";
    EXPECT_EQ(errorFile(), ".side_set 2 opt pindirs\r\n3322222222221111111111 -Bits 31:29\r\n" + heading +
                               "00010100000000000000000000000000\r\n"
                               "01010100000000000000000000000000(PINCTRL)\r\n\r\n"
                               ".side_set 2 opt pindirs\r\n3322222222221111111111 -Bits 29 PINDIRS\r\n" +
                               heading +
                               "01000000000000011111000000000000\r\n"
                               "01100000000000011111000000000000(EXECCTRL)\r\n\r\n");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Input levels belong to the assembler and are indexed by GPIO, while TX words are queued on the
// current machine. Operands may be separated by spaces or a comma.
TEST_F(LineAssembly, SimulationStimuliAreRecordedForTheCurrentMachine) {
    EXPECT_EQ(assemble(".sm 2").kind, PioLineKind::Accepted);
    EXPECT_EQ(assemble(".sim_in GP5 1").kind, PioLineKind::Accepted);
    EXPECT_EQ(assemble(".sim_in 31, 1 ' held high").kind, PioLineKind::Accepted);
    EXPECT_EQ(assemble(".sim_in 31 0").kind, PioLineKind::Accepted);  // a later line replaces the level
    EXPECT_EQ(assemble(".sim_tx 1 0x80000000 &HFF (2+3)").kind, PioLineKind::Accepted);
    EXPECT_EQ(assemble(".sim_tx -1").kind, PioLineKind::Accepted);
    EXPECT_EQ(errorFile(), "");
    EXPECT_EQ(pio.simInputLevels[5], 1);
    EXPECT_EQ(pio.simInputLevels[31], 0);
    // The second .sim_tx line appends to the first. The bracketed sum is one word, 5, and -1 is
    // stored as its 32-bit pattern.
    EXPECT_EQ(machine().simTxWords, (std::vector<std::uint32_t>{1, 0x80000000, 0xFF, 5, 0xFFFFFFFF}));
    EXPECT_TRUE(pio.machines[0][0].simTxWords.empty());
}

// All rows share one assembler, so the checks after the loop cover the rows together.
TEST_F(LineAssembly, SimulationStimuliOutOfRangeAreRejected) {
    struct Case {
        const char* line;
        const char* message;
        const char* detail;
    };
    const Case cases[] = {
        {".sim_in 32 1", ".sim_in Invalid Value 32", "0-31"},
        {".sim_in 3 2", ".sim_in Invalid Value 2", "0-1"},
        {".sim_in 3", ".sim_in needs a GPIO and a level", "PIN LEVEL"},
        {".sim_in", ".sim_in needs a GPIO and a level", "PIN LEVEL"},
        {".sim_tx", ".sim_tx needs a word", "V1 V2 ..."},
        {".sim_tx 1 nosuchname", "", ""},
    };
    for (const Case& c : cases) {
        // Clears the error count and text of the previous row; without this the count of 1 would
        // hold for the first row alone.
        clearReport();
        EXPECT_EQ(assemble(c.line).kind, PioLineKind::Done) << c.line;
        EXPECT_EQ(errorCount, 1) << c.line;
        EXPECT_NE(errorFile().find(c.message), std::string::npos) << c.line << "\n" << errorFile();
        EXPECT_NE(errorFile().find(c.detail), std::string::npos) << c.line;
    }
    // In the last row the 1 is a valid word, yet it must not be queued once the name after it
    // fails, so the operands have to be read in full before any is stored.
    EXPECT_TRUE(machine().simTxWords.empty());  // a rejected line adds no word
    EXPECT_EQ(pio.simInputLevels[3], 0);
}

}  // namespace
}  // namespace corvane
