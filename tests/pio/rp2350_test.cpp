// The RP2350's PIO version 1 and the SDK 2.x directives: pioasm's words, the register
// fields of each chip, and an error on the line wherever a program asks for what its chip
// or its version cannot do.
#include <gtest/gtest.h>

#include <string>

#include "pio/decoder.h"
#include "pio/registers.h"
#include "pio_harness.h"

namespace corvane {
namespace {

// Names for the bare flags of assembleBlock: dialect leaves pioasm's rules off, and the other two
// are the values of its rp2350 flag, so a call shows which chip it assembles for.
constexpr bool dialect = false, rp2040 = false, rp2350 = true;

void expectWords(const Lines& lines, const Words& words, bool chip) {
    const Assembled assembled = assembleBlock(lines, dialect, chip);
    EXPECT_EQ(assembled.words, words) << lines.back();
    EXPECT_EQ(assembled.diagnostics, "") << lines.back();
}

// Compares the whole diagnostics text, so an extra or missing error fails too; the words assembled
// beside the errors are not checked.
void expectErrors(const Lines& lines, const std::string& diagnostics, bool chip) {
    EXPECT_EQ(assembleBlock(lines, dialect, chip).diagnostics, diagnostics) << lines.back();
}

TEST(Rp2350, VersionOneInstructionsGivePioasmsWords) {
    // An index sets bit 3 and goes in the low bits, while [y] leaves them clear, and bit 7 is set
    // for the move into osr. So rxfifo[3] with delay 7 is 0x8018 + 3 + 0x0700 = 0x871B. The .fifo
    // line has to be there, as these moves are refused without a matching mode, and .define gives
    // no word.
    expectWords({".fifo putget", "mov rxfifo[y], isr", "mov rxfifo[0], isr", "mov rxfifo[3], isr [7]",
                 "mov osr, rxfifo[y]", "mov osr rxfifo[2]", ".define SLOT 1", "mov rxfifo[(SLOT + 1)], isr",
                 "mov osr, rxfifo[0b11]"},
                {0x8010, 0x8018, 0x871B, 0x8090, 0x809A, 0x801A, 0x809B}, rp2350);
    // prev adds 0x08 and next 0x18 to the IRQ number: next clear 4 is 0xC040 + 0x18 + 4 = 0xC05C.
    // A wait without a polarity waits for 1, so the last word, 0x20CA, has bit 7 set.
    expectWords({"irq prev set 1", "irq next set 2", "irq prev wait 3", "irq next clear 4", "irq next 5 [1]",
                 "wait 1 irq prev 1", "wait 0 irq next 2", "wait irq prev 2"},
                {0xC009, 0xC01A, 0xC02B, 0xC05C, 0xC11D, 0x20C9, 0x205A, 0x20CA}, rp2350);
    // The offset after jmppin lands in the low bits, with or without blanks round the plus sign.
    // For mov pindirs the operation sits above the source: ~null is 0xA060 + 0x08 + 3 = 0xA06B,
    // and ::osr is 0xA060 + 0x10 + 7 = 0xA077.
    expectWords({"wait 1 jmppin", "wait 0 jmppin + 3", "wait jmppin+1", "wait 1 jmppin + (2)", "mov pindirs, x",
                 "mov pindirs, ~null", "mov pindirs, ::osr"},
                {0x20E0, 0x2063, 0x20E1, 0x20E2, 0xA061, 0xA06B, 0xA077}, rp2350);
    // The RP2040's instructions are version 0, a subset.
    expectWords({"irq 5 rel", "wait 1 irq 2 rel", "mov pins, x"}, {0xC015, 0x20D2, 0xA001}, rp2350);
}

TEST(Rp2350, WhatTheChipOrTheVersionCannotDoIsAnErrorOnItsLine) {
    const struct {
        Lines lines;
        // One line may earn two errors: mov osr, rxfifo[y] under .pio_version 0 fails both on the
        // version and on the FIFO mode. The words in brackets after a version error tell what
        // fixed the version, the chip or a .pio_version line.
        std::string diagnostics;
        // The chip decides limits as well as features: a FIFO level of 16 is refused on the RP2040
        // and 32 on the RP2350, and wait 1 gpio 40 fails on both with different messages.
        bool chip;
    } cases[] = {
        // Version 1 in a version 0 program, named as pioasm names it.
        {{"mov pindirs, x"}, ":1: error: PIO version 1 is required for 'mov pindirs' (RP2040)\n", rp2040},
        {{"irq prev set 1"}, ":1: error: PIO version 1 is required for 'irq prev' (RP2040)\n", rp2040},
        {{"wait 0 irq next 2"}, ":1: error: PIO version 1 is required for 'irq next' (RP2040)\n", rp2040},
        {{"wait 1 jmppin"}, ":1: error: PIO version 1 is required for 'wait jmppin' (RP2040)\n", rp2040},
        {{".pio_version 0", ".fifo txput"},
         ":2: error: PIO version 1 is required for 'txput' (.pio_version 0)\n", rp2350},
        {{".pio_version 0", "mov osr, rxfifo[y]"},
         ":2: error: PIO version 1 is required for 'mov rxfifo[], ' (.pio_version 0)\n"
         ":2: error: FIFO must be configured for 'txget' or 'putget' to use this instruction (rxfifo)\n",
         rp2350},
        // The FIFO moves.
        {{".fifo putget", "mov rxfifo[4], isr"}, ":2: error: rxfifo index out of range 0-3 ([4])\n", rp2350},
        {{".fifo putget", "mov rxfifo[0], ~isr"}, ":2: error: MOV syntax error: mov rxfifo[] takes no operation isr\n",
         rp2350},
        {{".fifo putget", "mov rxfifo[y], x"}, ":2: error: MOV syntax error: mov rxfifo[] source must be isr x\n", rp2350},
        {{".fifo putget", "mov x, rxfifo[1]"}, ":2: error: MOV syntax error: mov rxfifo[] target must be osr x\n", rp2350},
        {{".fifo txget", "mov rxfifo[1], isr"},
         ":2: error: FIFO must be configured for 'txput' or 'putget' to use this instruction (rxfifo)\n", rp2350},
        {{"mov rxfifo, isr"}, ":1: error: rxfifo needs an index, [y] or [0-3] (rxfifo)\n"
                              ":1: error: FIFO must be configured for 'txput' or 'putget' to use this instruction "
                              "(rxfifo)\n",
         rp2350},
        // IRQs of other blocks, the JMP pin, the upper GPIOs.
        {{"irq prev 1 rel"}, ":1: error: 'rel' is not supported for 'irq prev' (rel)\n", rp2350},
        {{"wait 1 irq next 3 rel"}, ":1: error: 'rel' is not supported for 'irq next' (rel)\n", rp2350},
        {{"wait 1 jmppin + 4"}, ":1: error: jmppin offset out of range 0-3 (+4)\n", rp2350},
        {{"wait 1 jmppin 2"}, ":1: error: WAIT syntax error: unexpected parameter 2 (write jmppin + K)\n", rp2350},
        {{"wait 1 gpio 40"},
         ":1: error: GPIO 32-47 are reached through the PIO block's GPIO base, which the generated commands cannot "
         "set (40)\n",
         rp2350},
        {{"wait 1 gpio 40"}, ":1: error: wait index out of range 0-31 (40)\n", rp2040},
        // FIFO modes that leave the instruction no FIFO.
        {{".fifo tx", "push"}, ":2: error: FIFO must be configured for 'txrx' or 'rx' to use this instruction (push)\n",
         rp2040},
        {{".fifo rx", "pull"}, ":2: error: FIFO must be configured for 'txrx' or 'tx' to use this instruction (pull)\n",
         rp2040},
        {{".fifo putget", ".in 8 left auto 8"},
         ":2: error: FIFO must be configured for 'txrx' or 'rx' to use autopush (.in)\n", rp2350},
        {{".out 8 auto", ".fifo rx"}, ":2: error: FIFO must be configured for 'txrx' or 'tx' to use autopull (rx)\n",
         rp2040},
        // The directives' values and places.
        {{".in 8"}, ":1: error: in pin count must be 32 for PIO version 0 (8)\n", rp2040},
        {{".in 0"}, ":1: error: in pin count should be >= 1 and <= 32 (0)\n", rp2350},
        {{".out 33"}, ":1: error: out pin count should be >= 0 and <= 32 (33)\n", rp2040},
        {{".set 6"}, ":1: error: set pin count should be >= 0 and <= 5 (6)\n", rp2040},
        {{".fifo both"}, ":1: error: .fifo takes txrx, tx, rx, txput, txget or putget (both)\n", rp2040},
        {{".mov_status rxfifo < 16"}, ":1: error: fifo level should be >= 0 and <= 15 (16)\n", rp2040},
        {{".mov_status rxfifo < 32"}, ":1: error: fifo level should be >= 0 and <= 31 (32)\n", rp2350},
        {{".mov_status irq set 1"}, ":1: error: the RP2040 has no IRQ status for .mov_status (irq)\n", rp2040},
        {{".mov_status irq next set 8"}, ":1: error: irq number should be >= 0 and <= 7 (8)\n", rp2350},
        {{".clock_div 2"}, ":1: error: .clock_div cannot be given: write .frequency with the machine's clock in Hz "
                           "(.clock_div)\n",
         rp2040},
        {{"nop", ".set 2"}, ":2: error: .set must precede any program instructions (.set)\n", rp2040},
        {{".program p", "nop", ".pio_version 1"},
         ":3: error: .pio_version must precede any program instructions (.pio_version)\n", rp2350},
        {{".pio 2"}, ":1: error: .pio Invalid Value 2 Allowed value: 0-1\n", rp2040},
    };
    // Each case gets an assembler of its own, so no FIFO mode or version carries over to the next.
    // Where autopush or autopull clashes with the FIFO mode, the error falls on the later of the
    // two lines, whichever directive that is.
    for (const auto& c : cases) expectErrors(c.lines, c.diagnostics, c.chip);
}

TEST(Rp2350, TheSdkDirectivesSetTheFieldsOfTheChipsLayout) {
    const Assembled in = assembleBlock({".in 8 left auto 12"}, dialect, rp2350);
    EXPECT_EQ(fieldValue(in.shiftctrl, shiftctrl::inCount), 8u);
    EXPECT_EQ(fieldValue(in.shiftctrl, shiftctrl::inShiftDirection), 0u);
    EXPECT_EQ(fieldValue(in.shiftctrl, shiftctrl::autopush), 1u);
    EXPECT_EQ(fieldValue(in.shiftctrl, shiftctrl::pushThreshold), 12u);
    // 0x000C0000 is bits 18 and 19, the two shift directions set to right. A count or threshold of
    // 32 does not fit a five-bit field and is stored as 0, so nothing else is set.
    const Assembled in32 = assembleBlock({".in 32"}, dialect, rp2040);  // right, manual, 32: the SDK's defaults
    EXPECT_EQ(in32.shiftctrl, 0x000C0000u);
    const Assembled out = assembleBlock({".out 5 left auto 32", ".set 3"}, dialect, rp2040);
    EXPECT_EQ(fieldValue(out.pinctrl, pinctrl::outCount), 5u);
    EXPECT_EQ(fieldValue(out.pinctrl, pinctrl::setCount), 3u);
    EXPECT_EQ(fieldValue(out.shiftctrl, shiftctrl::outShiftDirection), 0u);
    EXPECT_EQ(fieldValue(out.shiftctrl, shiftctrl::autopull), 1u);
    EXPECT_EQ(fieldValue(out.shiftctrl, shiftctrl::pullThreshold), 0u);

    // The join bits and the put and get bits are not set together in these modes, and putget is
    // the bits of txput and txget combined.
    const struct {
        const char* mode;
        std::uint32_t joinTx, joinRx, put, get;
    } fifos[] = {{"txrx", 0, 0, 0, 0}, {"tx", 1, 0, 0, 0},    {"rx", 0, 1, 0, 0},
                 {"txput", 0, 0, 1, 0}, {"txget", 0, 0, 0, 1}, {"putget", 0, 0, 1, 1}};
    for (const auto& f : fifos) {
        const std::uint32_t shift = assembleBlock({std::string(".fifo ") + f.mode}, dialect, rp2350).shiftctrl;
        EXPECT_EQ(fieldValue(shift, shiftctrl::fjoinTx), f.joinTx) << f.mode;
        EXPECT_EQ(fieldValue(shift, shiftctrl::fjoinRx), f.joinRx) << f.mode;
        EXPECT_EQ(fieldValue(shift, shiftctrl::fjoinRxPut), f.put) << f.mode;
        EXPECT_EQ(fieldValue(shift, shiftctrl::fjoinRxGet), f.get) << f.mode;
    }

    const struct {
        const char* line;
        bool chip;
        // The two chips lay out status select and level differently (a level of 31 needs five
        // bits, where the RP2040's limit of 15 needs four), so each row names the pair to read
        // back.
        RegisterField select, level;
        // selected is 0 for txfifo, 1 for rxfifo and 2 for irq. For irq, n holds the IRQ number
        // plus 0x08 for prev or 0x10 for next, so next set 7 gives 0x17. The .status_sel and
        // .status_n rows each set one field and expect the other at 0.
        std::uint32_t selected, n;
    } statuses[] = {
        {".mov_status rxfifo < 2", rp2040, execctrl::statusSelect, execctrl::statusLevel, 1, 2},
        {".mov_status txfifo < 15", rp2040, execctrl::statusSelect, execctrl::statusLevel, 0, 15},
        {".mov_status rxfifo <31", rp2350, execctrl::statusSelectRp2350, execctrl::statusLevelRp2350, 1, 31},
        {".mov_status irq set 3", rp2350, execctrl::statusSelectRp2350, execctrl::statusLevelRp2350, 2, 3},
        {".mov_status irq prev set 0", rp2350, execctrl::statusSelectRp2350, execctrl::statusLevelRp2350, 2, 0x08},
        {".mov_status irq next set 7", rp2350, execctrl::statusSelectRp2350, execctrl::statusLevelRp2350, 2, 0x17},
        {".status_sel 2", rp2350, execctrl::statusSelectRp2350, execctrl::statusLevelRp2350, 2, 0},  // the dialect's
        {".status_n 20", rp2350, execctrl::statusSelectRp2350, execctrl::statusLevelRp2350, 0, 20},
    };
    for (const auto& s : statuses) {
        const std::uint32_t exec = assembleBlock({s.line}, dialect, s.chip).execctrl;
        EXPECT_EQ(fieldValue(exec, s.select), s.selected) << s.line;
        EXPECT_EQ(fieldValue(exec, s.level), s.n) << s.line;
    }
}

// A .pio_version 1 anywhere makes the source the RP2350's: a program above it without a
// version line is version 1 too, and .pio_version 0 makes one program version 0.
TEST(Rp2350, APioVersionLineDecidesForTheWholeSource) {
    // The rp2040 flag is passed, yet pindirs is accepted. The first reading goes through every
    // line before any word is made, so the version line in the second program is known when the
    // mov above it is assembled.
    expectWords({".program first", "mov pindirs, x", ".program second", ".pio_version 1", "nop"}, {0xA061, 0xA042},
                rp2040);
    // The version 0 line stands above the first .program and still holds for it, so the first wait
    // fails; the second program states version 1 and its wait passes.
    expectErrors({".pio_version 0", ".program old", "wait 1 jmppin", ".program new", ".pio_version 1", "wait 1 jmppin"},
                 ":3: error: PIO version 1 is required for 'wait jmppin' (.pio_version 0)\n", rp2040);
}

TEST(Rp2350, TheDecoderShowsTheChipsInstructions) {
    PioHarness harness;
    harness.pio.rp2350 = true;
    // WAIT JMPPIN counts from the machine's JMP pin, so with pin 10 the offset 3 of 0x2063 is
    // shown as GP13.
    harness.machine().execctrl = withField(harness.machine().execctrl, execctrl::jmpPin, 10);
    const struct {
        std::int64_t word;
        const char* text;
    } cases[] = {
        {0x8010, "MOV RXFIFO[Y] ISR"}, {0x801A, "MOV RXFIFO[2] ISR"}, {0x8090, "MOV OSR RXFIFO[Y]"},
        {0xC009, "IRQ NOWAIT 1 PREV"}, {0xC05C, "IRQ CLEAR 4 NEXT"},  {0xC015, "IRQ NOWAIT 5 REL"},
        {0x20C9, "WAIT 1 IRQ 1 PREV"}, {0x2063, "WAIT 0 JMPPIN 3(GP13)"}, {0xA061, "MOV PINDIRS X"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodePioWord(harness.pio, false, c.word), c.text) << std::hex << c.word;
    harness.pio.rp2350 = false;  // the RP2040 reads these bits as it always has
    EXPECT_EQ(decodePioWord(harness.pio, false, 0x8010), "PUSH NOBLOCK");
    // 0xC015 has bit 4 set and bit 3 clear, which is REL on both chips, so its text does not
    // change with the flag.
    EXPECT_EQ(decodePioWord(harness.pio, false, 0xC015), "IRQ NOWAIT 5 REL");
}

}  // namespace
}  // namespace corvane
