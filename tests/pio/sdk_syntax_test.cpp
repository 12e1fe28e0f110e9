// PIO programs as the SDK's assembler reads them: each construct of its syntax gives the
// SDK's words, and what cannot be read is reported, never a silent 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pio/commands.h"
#include "pio/pass1.h"
#include "pio/registers.h"
#include "pio_harness.h"

namespace corvane {
namespace {


// Each block runs through assembleBlock, and both its words and an empty error text are required,
// so a construct that assembles correctly but also raises a complaint fails. The words follow the
// PIO instruction layout: the opcode in bits 15:13, delay and side-set sharing bits 12:8, the
// operands in bits 7:0.
TEST(SdkSyntax, EachConstructGivesTheSdkWords) {
    struct Case {
        // Labels, directives and comments give no word, so a block may have more lines than words.
        Lines lines;
        Words words;
    };
    // With .side_set 2, side 0b10 goes to bits 12:11 and adds 0x1000 to 0x6001, giving 0x7001.
    // With .side_set 1 opt, bit 12 is the enable and bit 11 the value, so nop (0xA042) with side 1
    // becomes 0xB842, and three bits remain for a delay of at most 7. A fraction is cut off where
    // an integer is needed: WIDE, 1.5, is set as 1.
    const Case cases[] = {
        // Read as 0, or dropped, before.
        {{".side_set 2", "out pins, 1 side 0b10"}, {0x7001}},
        {{"set pins, 0b1111"}, {0xE00F}},
        {{"set pins, 0x1F", "set x, -0x0 ", "set y, 0B11"}, {0xE01F, 0xE020, 0xE043}},
        {{".define BURST_IRQ 7", "wait 1 irq BURST_IRQ"}, {0x20C7}},
        {{".define NUM_CYCLES 21", "set X, (NUM_CYCLES - 1)"}, {0xE034}},
        {{".side_set 1", ".define public T3 4", "out x, 1 side 0 [T3 - 1]"}, {0x6321}},
        {{".define BIT_SAMPLE_DELAY 15", "nop [ BIT_SAMPLE_DELAY - 1 ]"}, {0xAE42}},
        {{"irq 3 ; release the host"}, {0xC003}},
        {{"test:", "\tjmp test ; as in this C code:", "\tnop"}, {0x0000, 0xA042}},
        // Reported as errors before.
        {{"loop: ; the loop", "nop // wait", "jmp loop;back"}, {0xA042, 0x0000}},
        {{".pio_version 0", ".lang_opt python sideset_init = pico.PIO.OUT_HIGH", "nop"}, {0xA042}},
        {{"public entry:", "jmp entry"}, {0x0000}},
        {{".side_set 1", "lp: out pins, 1 side 0", "jmp lp side 1"}, {0x6001, 0x1000}},
        {{"mov x, ~osr", "mov pins, !null", "mov isr, ::isr", "mov y,~x"}, {0xA02F, 0xA00B, 0xA0D6, 0xA049}},
        {{"wait irq, 4", "wait gpio 23", "wait pin 2", "wait 0 irq 1 rel"}, {0x20C4, 0x2097, 0x20A2, 0x2051}},
        {{".side_set 2", "out pins, 5 [7] side 0x2", "nop [1] side 1"}, {0x7705, 0xA942}},
        {{".side_set 1 opt", "nop side 1", "nop", "nop [7]"}, {0xB842, 0xA042, 0xA742}},
        // Values of every kind where a value stands.
        {{".define D 2", "in pins, (D * 4)", "out pc, D", "irq wait (D + 1) rel", "set pindirs, (D)"},
         {0x4008, 0x60A2, 0xC033, 0xE082}},
        {{".define TOP 3", "jmp TOP", "jmp x-- (TOP - 1)", ".word (0xA000 | 0x42)"}, {0x0003, 0x0042, 0xA042}},
        {{"nop [2]", "nop [(1 + 1)]", "nop (a remark) [1]", "set pins, 1 (GP0 to GP4)"}, {0xA242, 0xA242, 0xA142, 0xE001}},
        {{"jmp later", ".define later 5"}, {0x0005}},  // a name used above its .define
        {{".define A (B + 1)", ".define B 2", "set x, A"}, {0xE023}},
        {{".define WIDE 1.5", ".define FREQ 125e6", "set x, WIDE", "set y, (GP5)"}, {0xE021, 0xE045}},
        {{"irq 1 rel", "irq 1_rel", ".define relay 2", "irq relay", "wait 1 irq 3 ; rel"}, {0xC011, 0xC011, 0xC002, 0x20C3}},
        {{"pin_high:", "jmp pin_high side 0"}, {0x0000}},  // "side" after a word is no jump target
        {{".side_set 1", ".define K 1", "set pins, 1 (K) side 1 (K + 1) [2]"}, {0xF201}},  // groups after operands are remarks
    };
    for (const Case& c : cases) {
        const Assembled assembled = assembleBlock(c.lines);
        // The last source line labels a failure, because several cases open with the same line,
        // such as .side_set 1.
        EXPECT_EQ(assembled.words, c.words) << c.lines.back();
        EXPECT_EQ(assembled.errors, "") << c.lines.back();
    }
}

// A wrong value is reported where it is used, even if it comes from a .define: for .define V 40
// the report quotes "set x, V", whose operand has five bits and so ends at 31. Only a second
// .define of the same name is reported on the define itself.
TEST(SdkSyntax, WhatCannotBeReadIsReportedOnTheLineThatUsesIt) {
    struct Case {
        Lines lines;
        std::string line;  // the line reported
        // The message, then in parentheses the text it concerns, with names in lower case however
        // the source writes them: N is reported as (n).
        std::string body;
    };
    // A and B defined through each other must end in a report, not in endless recursion. The group
    // (GP0 to GP4) is no expression, so it passes as a remark and leaves the operand missing. An
    // .origin cannot use a name defined below it, although a jmp can. The -1 of S must be refused,
    // not masked to the valid index 7.
    const Case cases[] = {
        {{"set x, UNDEFINED"}, "set x, UNDEFINED", "undefined name (undefined)"},
        {{"set x, (N - 1)"}, "set x, (N - 1)", "undefined name (n)"},
        {{"set x, (1 +)"}, "set x, (1 +)", "malformed expression ((1 +))"},
        {{"nop [1 / 0]"}, "nop [1 / 0]", "division by zero (1 / 0)"},
        {{"nop [1 << 40]"}, "nop [1 << 40]", "shift count out of range 0-31 (1 << 40)"},
        {{"nop []"}, "nop []", "value missing ([])"},
        {{".define A B", ".define B A", "set x, A"}, "set x, A", "name defined in terms of itself (a)"},
        {{".define E", "set x, E"}, "set x, E", "define without a value (e)"},
        {{".define K 1", ".define K 2"}, ".define K 2", "name defined twice (k)"},
        {{"set x, 0x"}, "set x, 0x", "malformed number (0x)"},
        {{"set x"}, "set x", "value missing (set)"},
        {{"set x, (GP0 to GP4)"}, "set x, (GP0 to GP4)", "value missing (set)"},
        {{"irq clear"}, "irq clear", "value missing (irq)"},
        {{"wait 1 gpio"}, "wait 1 gpio", "value missing (wait)"},
        {{"nop side"}, "nop side", "value missing (side)"},
        {{".word"}, ".word", "value missing (.word)"},
        {{"jmp (1 / 0)"}, "jmp (1 / 0)", "division by zero ((1 / 0))"},
        {{".set_base (2 -)"}, ".set_base (2 -)", "malformed expression ((2 -))"},
        {{".origin ORG", ".define ORG 4"}, ".origin ORG", "name used above its .define (org)"},
        {{".define L (L)", ".origin L"}, ".origin L", "name defined in terms of itself (l)"},
        {{".define V 40", "set x, V"}, "set x, V", "set value out of range 0-31 (v)"},
        {{".define S (0 - 1)", "wait 1 irq S"}, "wait 1 irq S", "wait index out of range 0-7 (s)"},
    };
    // The frame of a report: the source line as written, this marker, the indented message, then a
    // rule of dashes, each ended by CR LF. The whole text is compared, so a change of spacing
    // fails every case.
    const std::string marker = "       ^^^^^^^^^^^^^^ ERROR THIS LINE ^^^^^^^^^^^^^^^^^^^^^^^^^^\r\n";
    const std::string rule = "       " + std::string(59, '-') + "\r\n";
    for (const Case& c : cases) {
        const Assembled assembled = assembleBlock(c.lines);
        EXPECT_EQ(assembled.errors, c.line + "\r\n" + marker + "       " + c.body + "\r\n" + rule) << c.line;
        // One wrong line counts once: an undefined name, for example, must not be counted again as
        // a missing operand.
        EXPECT_EQ(assembled.errorCount, 1) << c.line;
    }
}

// Chip names are accepted beside the numbers, and the report of a refused version lists both
// kinds.
TEST(SdkSyntax, PioVersionsOtherThanZeroAndOneAreReported) {
    EXPECT_EQ(assembleBlock({".pio_version 2"}).errors,
              rejection(".pio_version 2", "DIR", ".pio_version Invalid Value 2", "0, 1, rp2040, rp2350"));
    EXPECT_EQ(assembleBlock({".pio_version rp2040", "nop"}).errors, "");
}

// The value of a .define is judged only when something uses it, so neither a division by zero nor
// an unclosed parenthesis matters while the name stays unused.
TEST(SdkSyntax, AnUnusedDefineIsNoErrorAndDefinesBelongToTheirProgram) {
    EXPECT_EQ(assembleBlock({".define BROKEN (1 / 0)", ".define ALSO (", "nop"}).errors, "");
    // A define before the first .program is the whole block's; one after it, its program's.
    const Assembled scoped = assembleBlock({".define SHARED 1", ".program a", ".define OWN 2", "set x, (SHARED + OWN)",
                                            ".program b", "set y, SHARED", "set y, OWN"});
    // In program a, SHARED + OWN is 1 + 2, which gives 0xE023; in b, SHARED alone gives 0xE041.
    // The last line fails on OWN and leaves no word behind, not even a placeholder.
    EXPECT_EQ(scoped.words, (Words{0xE023, 0xE041}));
    EXPECT_NE(scoped.errors.find("undefined name (own)"), std::string::npos);
    EXPECT_EQ(scoped.errorCount, 1);
    // The same name in two programs is two defines.
    EXPECT_EQ(assembleBlock({".program a", ".define N 1", "set x, N", ".program b", ".define N 2", "set x, N"}).words,
              (Words{0xE021, 0xE022}));
}

// The pioasm flag changes what N means in ".side_set N opt". With it, N counts the data bits and
// the enable bit is added, so 2 opt takes 3 bits; without it, 2 opt takes 2 bits, enable included.
// 1 opt takes 2 bits either way.
TEST(SdkSyntax, SideSetOptCountsAsTheOptionSays) {
    struct Case {
        const char* line;
        bool pioasm;
        std::uint32_t sideSetCount;  // PINCTRL 31:29, the enable bit included
    };
    const Case cases[] = {
        {".side_set 1 opt", false, 2}, {".side_set 1 opt", true, 2}, {".side_set 2 opt", false, 2},
        {".side_set 2 opt", true, 3},  {".side_set 4 opt", true, 5}, {".side_set 3", true, 3},
    };
    for (const Case& c : cases) {
        const Assembled assembled = assembleBlock({c.line}, c.pioasm);
        EXPECT_EQ(fieldValue(assembled.pinctrl, pinctrl::sideSetCount), c.sideSetCount) << c.line << " " << c.pioasm;
        // The enable flag must follow the word opt in both modes; otherwise the state machine
        // would take the top side-set bit for data, or a data bit for the enable.
        EXPECT_EQ(fieldValue(assembled.execctrl, execctrl::sideEnable), std::string(c.line).ends_with("opt") ? 1u : 0u);
    }
    // With pioasm «.side_set 2 opt» has two data bits: side 3 fits.
    EXPECT_EQ(assembleBlock({".side_set 2 opt", "nop side 3"}, true).words, (Words{0xB842 + 0x400}));
    // Delay and side-set share five bits, so with the enable bit taken at most four are left for
    // data.
    EXPECT_EQ(assembleBlock({".side_set 5 opt"}, true).errors,
              rejection(".side_set 5 opt", "GEN", ".side_set opt has range 1-4 Invalid value ", "5"));
}

TEST(SdkSyntax, WithPioasmAProgramWithoutWrapWrapsAroundItself) {
    // Three instructions from origin 4 lie at addresses 4, 5 and 6, hence the wrap from 6 to 4
    // with pioasm.
    const Lines program = {".origin 4", "set pins, 1", "set pins, 0", "jmp 0"};
    struct Case {
        Lines lines;
        bool pioasm;
        // wrapTop is inclusive: it is the address of the last instruction before execution
        // continues at wrapBottom.
        std::uint32_t wrapTop, wrapBottom;
    };
    // Each wrap directive replaces only its own end. .wrap_target after the first instruction
    // moves the bottom to 5 while the top stays at the last address, 6; .wrap after the first
    // instruction puts the top at 4 while the bottom stays at the origin, 4.
    const Case cases[] = {
        {program, false, 31, 0},  // the register's reset value
        {program, true, 6, 4},
        {{".origin 4", "set pins, 1", ".wrap_target", "set pins, 0", "jmp 5"}, true, 6, 5},
        {{".origin 4", "set pins, 1", ".wrap", "set pins, 0"}, true, 4, 4},
        {{".program empty"}, true, 0, 0},  // as the SDK wraps an empty program
    };
    for (const Case& c : cases) {
        const Assembled assembled = assembleBlock(c.lines, c.pioasm);
        // The flag belongs in the label because the first two cases assemble the same lines.
        EXPECT_EQ(fieldValue(assembled.execctrl, execctrl::wrapTop), c.wrapTop) << c.lines.back() << c.pioasm;
        EXPECT_EQ(fieldValue(assembled.execctrl, execctrl::wrapBottom), c.wrapBottom) << c.lines.back() << c.pioasm;
    }
}

}  // namespace
}  // namespace corvane
