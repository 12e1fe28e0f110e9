// The forms users paste from the SDK's programs and files, and the faults they may hold:
// every value and word reads right, or its line carries an error; no source stalls the
// assembler or exhausts its stack. The words are those the SDK's assembler gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pio/registers.h"
#include "pio_harness.h"

namespace corvane {
namespace {

struct WordsCase {
    Lines lines;
    Words words;
};

void expectWords(const WordsCase& c, bool pioasm = false) {
    const Assembled assembled = assembleBlock(c.lines, pioasm);
    EXPECT_EQ(assembled.words, c.words) << c.lines.back();
    EXPECT_EQ(assembled.diagnostics, "") << c.lines.back();
}

struct ErrorCase {
    Lines lines;
    std::string diagnostic;  // the one error, as editors get it: ":LINE: error: MESSAGE"
};

void expectError(const ErrorCase& c, bool pioasm = false) {
    const Assembled assembled = assembleBlock(c.lines, pioasm);
    EXPECT_EQ(assembled.diagnostics, c.diagnostic + "\n") << c.lines.back();
}

TEST(PastedForms, EveryValueFormReadsInEveryPlace) {
    const WordsCase cases[] = {
        // A bracketed polarity, index and count.
        {{"wait (0) irq 7", "wait (1) gpio (3)", "wait (1 - 1) pin 2"}, {0x2047, 0x2083, 0x2022}},
        // A group alone in a delay, after a sign or "::", a define in brackets.
        {{"nop [(25)]", ".define T 3", "set y, 2 [(T)]", "set x, -(-7)", "set x, +(7)", "nop [-(-3)]"},
         {0xB942, 0xE342, 0xE027, 0xE027, 0xA342}},
        {{"set x, (::0x40000000)", "set x, ::(0x40000000)"}, {0xE022, 0xE022}},
        // &H and &B numbers in the places that used to take only $, % and decimal.
        {{".word &HA042", "irq &H6", "in pins, &H8", "out x, &B100000", "wait &H1 gpio &H9", "jmp &H1E"},
         {0xA042, 0xC006, 0x4008, 0x6020, 0x2089, 0x001E}},
        // Every number form, in an operand and in a delay.
        {{"set x, 0x1F", "set x, 0X1F", "set x, $1F", "set x, &h1f", "set x, 0b11", "set x, %11", "set x, &B11",
          "set x, 3e1", "nop [0x1F]", "nop [&b11]", "set pins, GP3"},
         {0xE03F, 0xE03F, 0xE03F, 0xE03F, 0xE023, 0xE023, 0xE023, 0xE03E, 0xBF42, 0xA342, 0xE003}},
        {{".side_set 1 opt", "nop side -(-1)"}, {0xB842}},
        {{".define S 2", "in pins, S", ".word (S << 8)"}, {0x4002, 0x0200}},
    };
    for (const WordsCase& c : cases) expectWords(c);
}

TEST(PastedForms, AValueThatIsNoNumberIsReportedOnItsLine) {
    const ErrorCase cases[] = {
        {{"wait (2) irq 7"}, ":1: error: WAIT syntax error: polarity 0 or 1 expected (2)"},
        {{"wait (1/0) irq 7"}, ":1: error: division by zero ((1/0))"},
        {{"wait (UNDEF) irq 7"}, ":1: error: undefined name (undef)"},
        {{"set x, -(3)"}, ":1: error: set value out of range 0-31 (-(3))"},
        {{"set x, ::(3)"}, ":1: error: set value out of range 0-31 (::(3))"},
        {{"irq -(1)"}, ":1: error: IRQ syntax error: Invalid interupt, valid interrupts values are (0-7). -(1)"},
        {{".word -(1)"}, ":1: error: .word value out of range 0-65535 (-(1))"},
        {{".sideset_base -(1)"}, ":1: error: .sideset_base Invalid Value -1 Allowed value: 0-31"},
        {{".origin -(1)"}, ":1: error: .origin Invalid Value -1 Allowed value: 0-31"},
        {{"set x, (1 + 2"}, ":1: error: malformed expression ((1)"},
        {{"set x, #5"}, ":1: error: malformed number (#5)"},
        {{"set x, .5"}, ":1: error: malformed number (.5)"},
        {{"set x, &H"}, ":1: error: malformed number (&h)"},
        {{"set x, $"}, ":1: error: malformed number ($)"},
        {{"set x, %"}, ":1: error: malformed number (%)"},
        {{"set x, -"}, ":1: error: malformed number (-)"},
        {{"set x, 0b12"}, ":1: error: malformed number (0b12)"},
        {{"set y, 0x1g"}, ":1: error: malformed number (0x1g)"},
        {{"nop [0x1z]"}, ":1: error: malformed number (0x1z)"},
        {{"nop [#2]"}, ":1: error: malformed number (#2)"},
        {{"nop [\xC3\xA9" "2]"}, ":1: error: malformed number (\xC3\xA9" "2)"},
        {{"irq #3"}, ":1: error: malformed number (#3)"},
        {{"wait 1 gpio #4"}, ":1: error: malformed number (#4)"},
        {{".word $"}, ":1: error: malformed number ($)"},
        {{".set_base #3"}, ":1: error: malformed number (#3)"},
        {{".sm &H9"}, ":1: error: .sm Invalid Value 9 Allowed value: 0-3"},
        {{"set x, 4294967297"}, ":1: error: set value out of range 0-31 (4294967297)"},
        {{"irq 9"}, ":1: error: IRQ syntax error: Invalid interupt, valid interrupts values are (0-7). 9"},
        {{std::string("nop \0[2]", 8)},
         ":1: error: word before a side-set or delay is not understood (" + std::string(1, '\0') + ")"},
    };
    for (const ErrorCase& c : cases) expectError(c);
}

// Each .define of a chain is read once where it is used, however often the next names it,
// and brackets and defines share one depth: the hostile sources end at once.
TEST(PastedForms, ChainsOfDefinesEndAtOnce) {
    Lines doubling = {".define D0 1"};
    for (int i = 1; i <= 40; ++i)
        doubling.push_back(".define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " + D" +
                           std::to_string(i - 1) + ")");
    doubling.push_back(".word (D15 >> 4)");  // 2^15 >> 4
    doubling.push_back("set x, (D40 & 1)");   // 2^40 wraps to 0 in 32 bits
    expectWords({doubling, {0x0800, 0xE020}});

    Lines nested = {".define E0 1"};
    for (int i = 1; i <= 64; ++i)
        nested.push_back(".define E" + std::to_string(i) + " " + std::string(99, '(') + "E" + std::to_string(i - 1) +
                         std::string(99, ')'));
    nested.push_back("set x, E64");
    const Assembled deep = assembleBlock(nested);
    EXPECT_TRUE(deep.words.empty());
    EXPECT_NE(deep.diagnostics.find(":66: error: malformed expression"), std::string::npos) << deep.diagnostics;
    EXPECT_EQ(deep.errorCount, 1);

    // A 160 KB define, read in 6,000 lines between 3,000 other defines.
    Lines wide = {".define BIG (1"};
    for (int i = 1; i < 40000; ++i) wide[0] += " + 1";
    wide[0] += ")";
    for (int i = 0; i < 3000; ++i) {
        wide.push_back(".define K" + std::to_string(i) + " 1");
        wide.push_back(".origin (BIG & 3)");
        wide.push_back("set x, (BIG & 7)");
    }
    const Assembled used = assembleBlock(wide);
    EXPECT_EQ(used.words.size(), 3000u);
    EXPECT_EQ(used.diagnostics, "");
}

TEST(PastedForms, ADefineIsNamedLikeAName) {
    const ErrorCase cases[] = {
        {{".define 5 3", "set x, 5"}, ":1: error: a define's name must be a name, not a number or a keyword (5)"},
        {{".define 0x10 4"}, ":1: error: a define's name must be a name, not a number or a keyword (0x10)"},
        {{".define &H2 9"}, ":1: error: a define's name must be a name, not a number or a keyword (&h2)"},
        {{".define rel 1", "irq 1 rel"}, ":1: error: a define's name must be a name, not a number or a keyword (rel)"},
        {{".define public side 1"}, ":1: error: a define's name must be a name, not a number or a keyword (side)"},
    };
    for (const ErrorCase& c : cases) expectError(c);
    // The number and the keyword keep their meaning.
    EXPECT_EQ(assembleBlock({".define 5 3", "set x, 5", "nop [5]", ".define rel 1", "irq 1 rel"}).words,
              (Words{0xE025, 0xA542, 0xC011}));
    expectWords({{".define _a1 2", ".define Kb_9 3", "set x, (_a1 + kb_9)"}, {0xE025}});
}

TEST(PastedForms, BlockCommentsAreRemovedWhereTheyStand) {
    const WordsCase cases[] = {
        {{"nop /* c */ [1]", "set x, /* c */ 3", "set y /**/ 2"}, {0xA142, 0xE023, 0xE042}},
        {{"/* c */", "nop"}, {0xA042}},                            // closed on its own line
        {{"nop /* a comment", "   over lines ' with quotes;", "*/ set x, 1"}, {0xA042, 0xE021}},
        {{"/* nop */ nop [2] // set x, 1", "/*/ nop */ set y, 3"}, {0xA242, 0xE043}},
        {{"set x, 4 ' /* not a comment opened", "nop"}, {0xE024, 0xA042}},
    };
    for (const WordsCase& c : cases) expectWords(c);
}

// A group that is a lone name no .define defines, where the line still has its own
// operand after it, is a remark; alone, it is a value.
TEST(PastedForms, ALoneUndefinedNameInBracketsBeforeTheOperandIsARemark) {
    expectWords({{"jmp (high) x-- bit49", "bit49:", "jmp (always) again", "again:", "set x, (count) 5"},
                 {0x0041, 0x0002, 0xE025}});
    expectError({{"set x, (count)"}, ":1: error: undefined name (count)"});
    expectWords({{".define COUNT 4", "set x, (COUNT) 5"}, {0xE024}});  // a define is the value
}

TEST(PastedForms, WholeFilesWithPioasmScopeEachProgram) {
    const Lines file = {".program a", ".side_set 1", "bitloop:", "nop side 1", "jmp bitloop side 0",
                        ".program b", "bitloop:", "nop", "jmp bitloop"};
    const Assembled scoped = assembleBlock(file, true);
    EXPECT_EQ(scoped.words, (Words{0xB042, 0x0000, 0xA042, 0x0002}));
    EXPECT_EQ(scoped.diagnostics, "");
    EXPECT_EQ(fieldValue(scoped.pinctrl, pinctrl::sideSetCount), 0u);  // program b has no side-set

    // Without the option labels belong to the machine, and the error says what to do.
    EXPECT_TRUE(assembleBlock(file).diagnostics.starts_with(
        ":7: error: label defined twice, first at &h00; #PASMCFG pioasm scopes labels per program (bitloop)\n"));
    expectError({{"lp:", "nop", "lp:"}, ":3: error: label defined twice, first at &h00 (lp)"});
}

TEST(PastedForms, TheRestOfPioasmsForms) {
    const WordsCase cases[] = {
        {{"l:", "jmp x != y, l", "jmp x!= y l", "jmp ! x l", "jmp x -- l", "jmp!OSRE l"},
         {0x00A0, 0x00A0, 0x0020, 0x0040, 0x00E0}},
        {{"nop", "f2:mov x, y", "jmp f2"}, {0xA042, 0xA022, 0x0001}},
        {{"nop", "ret1:", "set x, ret1", "set y, (ret1 + 1)"}, {0xA042, 0xE021, 0xE042}},
    };
    for (const WordsCase& c : cases) expectWords(c, true);
    const Assembled empty = assembleBlock({".program e"}, true);
    EXPECT_EQ(fieldValue(empty.execctrl, execctrl::wrapTop), 0u);
    EXPECT_EQ(fieldValue(empty.execctrl, execctrl::wrapBottom), 0u);
}

// With pioasm's rules a number, a define or an expression as a jump target, and a label as
// a value, count from the program's first address, as the SDK loads and relocates them.
TEST(PastedForms, WithPioasmTargetsAndLabelValuesCountFromTheProgram) {
    expectWords({{".program a", "nop", "nop", ".program b", "lp: nop", ".define BACK 0", "jmp BACK", "jmp (1)",
                  "set x, lp", "jmp lp"},
                 {0xA042, 0xA042, 0xA042, 0x0002, 0x0003, 0xE020, 0x0002}},
                true);
    expectError({{".program a", "nop", ".program b", "nop", "jmp 2"},
                 ":5: error: jmp target address 2 is beyond the end of the program (2)"},
                true);
    expectWords({{"nop", "nop", "jmp 1"}, {0xA042, 0xA042, 0x0001}});  // the dialect's targets are addresses
}

TEST(PastedForms, WithPioasmAProgramIsLaidOutAsPioasmAsks) {
    const ErrorCase cases[] = {
        {{".program p", "nop", ".program p", "nop"}, ":3: error: program already exists in this block (p)"},
        {{".program p", "nop", ".side_set 1 opt", "nop"},
         ":3: error: .side_set must precede any program instructions (.side_set)"},
        {{".program p", "nop", ".origin 3"}, ":3: error: .origin must precede any program instructions (.origin)"},
        {{".program p", "nop", ".wrap_target"},
         ":3: error: .wrap_target cannot be placed after the last program instruction (.wrap_target)"},
        {{".program p", "nop", ".wrap", ".wrap"}, ":4: error: .wrap was already specified (.wrap)"},
        {{".program p", ".wrap_target", ".wrap_target", "nop"},
         ":3: error: .wrap_target was already specified (.wrap_target)"},
    };
    for (const ErrorCase& c : cases) expectError(c, true);
    // A label and a define of one name would give a jump and a value two meanings.
    expectError({{".define loop 1", "loop:", "nop"}, ":2: error: label has the name of a .define (loop)"});
}

TEST(PastedForms, WordsAfterTheOperandsAreReadOrReported) {
    const ErrorCase cases[] = {
        {{"wait 0 gpio 4 rel [1]"}, ":1: error: WAIT syntax error: unexpected parameter rel"},
        {{"wait 1 pin 2 rel"}, ":1: error: WAIT syntax error: unexpected parameter rel"},
        {{".define N 3", "set x, N - 1"}, ":2: error: an expression needs brackets (n - 1)"},
        {{".define N 3", "set x, N -1"}, ":2: error: an expression needs brackets (n -1)"},
        {{"set x, 3 + 1"}, ":1: error: an expression needs brackets (3 + 1)"},
        {{"set x, 1+2"}, ":1: error: an expression needs brackets (1+2)"},
        {{"wait 1 gpio 4 * (2)"}, ":1: error: an expression needs brackets (4 * (2))"},
        {{"l:", "jmp l + 1"}, ":2: error: an expression needs brackets (l + 1)"},
        {{"nop foo [1]"}, ":1: error: word before a side-set or delay is not understood (foo)"},
        {{"set x, 1 [1] [2]"}, ":1: error: word before a side-set or delay is not understood ([2])"},
    };
    for (const ErrorCase& c : cases) expectError(c);
    // Other words after the operands stay remarks; an operator before no value is one.
    expectWords({{"set x, 3 junk", "set x, 3 - units", "wait 1 irq 2 rel [1]", "irq 6 [3] rel"},
                 {0xE023, 0xE023, 0x21D2, 0xC316}});
}

}  // namespace
}  // namespace corvane
