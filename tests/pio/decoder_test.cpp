/*
 * Checks the text that a PIO instruction word decodes to, and the listing line built from it, in
 * two ways. The fixture tests set pins, side-set and labels on the harness and compare chosen
 * words with literal texts. The last test runs the decoder and the oracle side by side over all
 * 65536 words on 48 set-ups. Pin hints come from the assembler's own pin fields, while the
 * side-set layout and the JMP pin come from the current machine's registers, so a test sets both
 * before it decodes.
 */
#include "pio/decoder.h"

#include <gtest/gtest.h>

#include "decoder_oracle.h"
#include "pio_harness.h"

namespace corvane {
namespace {

struct DecodeCase {
    std::int64_t word;
    std::string text;
};

// The text must not be longer than the width, because the number of spaces is an unsigned
// difference.
std::string padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

class Decoder : public ::testing::Test, public PioHarness {
protected:
    // SIDESET_COUNT in PINCTRL, and SIDE_EN in EXECCTRL with opt.
    void sideSet(std::uint32_t count, bool opt) {
        // The count is ORed into bits 31:29, so a second call in one test gives its own count only
        // after PINCTRL has been put back.
        machine().pinctrl |= count << 29;
        if (opt) machine().execctrl |= 0x40000000;
        pio.sideSetBase = 15;
    }
    void expectAll(std::initializer_list<DecodeCase> cases) {
        for (const DecodeCase& c : cases) EXPECT_EQ(decodePioWord(pio, pasm.noHints, c.word), c.text) << std::hex << c.word;
    }

};

TEST_F(Decoder, EveryInstructionForm) {
    // An IN hint spans the word's bit count, so 0x4008 names 4 up to 4+8-1=11. An OUT hint spans
    // outCount instead, so OUT PINS 1 still names GP11 and GP10.
    pio.inBase = 4;
    pio.outBase = 10;
    pio.outCount = 2;
    // Two labels share address 3, and the first one given is shown. A name loses its colon but
    // keeps its leading tab.
    setLabels(machine(), {{"loop:", 3}, {"again:", 3}, {"\tend:", 7}});
    // An IN or OUT count of 0 shows as 32. In 0xA05A the operation bits are 11, which print like
    // 00, so it is a NOP as 0xA042 is. Without side-set, bits 12:8 are all delay: 0xBF42 gives 31.
    expectAll({
        {0x0000, "JMP 0"},
        {0x0003, "JMP loop"},
        {0x0007, "JMP \tend"},
        {0x0025, "JMP !X 5"},
        {0x0043, "JMP X-- loop"},
        {0x0061, "JMP !Y 1"},
        {0x0081, "JMP Y-- 1"},
        {0x00A2, "JMP X!=Y 2"},
        {0x00C0, "JMP PIN 0 'GP0"},
        {0x00E6, "JMP !OSRE 6"},
        {0x2085, "WAIT 1 GPIO 5(GP5)"},
        {0x2022, "WAIT 0 PIN 2(GP6)"},
        {0x2043, "WAIT 0 IRQ 3"},
        {0x20D3, "WAIT 1 IRQ 3 REL"},
        {0x20E5, "WAIT 1 3 5"},
        {0x4008, "IN PINS 8(GP11-GP4)"},
        {0x4000, "IN PINS 32(GP35-GP4)"},
        {0x4020, "IN X 32"},
        {0x4081, "IN   1"},
        {0x6001, "OUT PINS 1(GP11,GP10)"},
        {0x6084, "OUT PINDIRS 4(GP11,GP10)"},
        {0x60A5, "OUT PC 5"},
        {0x60C0, "OUT ISR 32"},
        {0x60F0, "OUT EXEC 16"},
        {0x8020, "PUSH BLOCK"},
        {0x8060, "PUSH IFFULL  BLOCK"},
        {0x8000, "PUSH NOBLOCK"},
        {0x80A0, "PULL BLOCK"},
        {0x80E0, "PULL IFEMPTY  BLOCK"},
        {0x8080, "PULL NOBLOCK"},
        {0x8340, "PUSH IFFULL  NOBLOCK [3]"},
        {0xA042, "NOP"},
        {0xA05A, "NOP"},
        {0xA022, "MOV X Y"},
        {0xA049, "MOV Y ! X"},
        {0xA016, "MOV PINS :: ISR"},
        {0xA081, "MOV EXEC X"},
        {0xA0E3, "MOV OSR NULL"},
        {0xA025, "MOV X STATUS"},
        {0xC003, "IRQ NOWAIT 3"},
        {0xC021, "IRQ WAIT 1"},
        {0xC042, "IRQ CLEAR 2"},
        {0xC010, "IRQ NOWAIT 0 REL"},
        {0xE001, "SET PINS &b00001(GP4-GP0)"},
        {0xE081, "SET PINDIRS &b00001(GP4-GP0)"},
        {0xE03F, "SET X 31"},
        {0xE043, "SET Y 3"},
        {0xA742, "NOP[7]"},
        {0xBF42, "NOP[31]"},
    });
}

// The digits are the lowest setCount bits of the data, so 0xE09F, with data 11111, shows just 11
// for two pins. A count of 0 leaves no digits and an empty hint.
TEST_F(Decoder, SetDataShowsOneDigitPerSetPin) {
    pio.setBase = 5;
    pio.setCount = 2;
    expectAll({{0xE003, "SET PINS &b11(GP6,GP5)"}, {0xE09F, "SET PINDIRS &b11(GP6,GP5)"}});
    pio.setCount = 0;
    expectAll({{0xE003, "SET PINS &b()"}});
}

TEST_F(Decoder, LabelsComeFromTheCurrentMachineOnly) {
    setLabels(pio.machines[0][1], {{"other:", 0}});
    EXPECT_EQ(labelForAddress(pio, 0), "0");
    pio.sm = 1;
    EXPECT_EQ(labelForAddress(pio, 0), "other");
    EXPECT_EQ(labelForAddress(pio, 1), "1");
}

TEST_F(Decoder, NoHintsDropsPinHintsButNotTheJmpPin) {
    pasm.noHints = true;
    // JMP_PIN starts at bit 24 and is 0 beforehand, so the OR yields exactly 5.
    machine().execctrl |= 5u << 24;
    expectAll({
        {0x2085, "WAIT 1 GPIO 5"},
        {0x6001, "OUT PINS 1"},
        {0x4008, "IN PINS 8"},
        {0xE081, "SET PINDIRS &b00001"},
        {0x00C0, "JMP PIN 0 'GP5"},
    });
}

// One side-set bit takes bit 12 and leaves bits 11:8 for the delay: 0xB342 has 1 0011, side 1 and
// delay 3. Text already longer than 23 characters gets no padding before SIDE.
TEST_F(Decoder, MandatorySideSetAlwaysShows) {
    sideSet(1, false);
    const std::string nop = padded("NOP", 23);
    expectAll({
        {0xB042, nop + " SIDE &b1(GP15)"},
        {0xA042, nop + " SIDE &b0(GP15)"},
        {0xB342, nop + " SIDE &b1(GP15)[3]"},
        {0xF081, "SET PINDIRS &b00001(GP4-GP0) SIDE &b1(GP15)"},
    });
}

// With opt, bit 12 says whether a side-set value is present, bit 11 holds the value and bits 10:8
// the delay. 0xB042 has 1 0 000, so a value of 0 is still shown.
TEST_F(Decoder, OptionalSideSetShowsOnlyWhenPresent) {
    sideSet(2, true);
    const std::string nop = padded("NOP", 23);
    expectAll({
        {0xA042, "NOP"},
        {0xA742, "NOP[7]"},
        {0xB842, nop + " SIDE &b1(GP15)"},
        {0xB042, nop + " SIDE &b0(GP15)"},
    });
}

TEST_F(Decoder, SideSetWidthsAtTheEnds) {
    sideSet(5, false);
    expectAll({{0xBF42, padded("NOP", 23) + " SIDE &b11111(GP19-GP15)"}});
    // Back to a side-set count of 0, since 5 ORed with 4 would stay 5. The next word then splits
    // its bits 12:8, 1 001 1, into present, value 001 and delay 1.
    machine().pinctrl = 0x14000000;
    sideSet(4, true);
    expectAll({{0xB342, padded("NOP", 23) + " SIDE &b001(GP17-GP15)[1]"}});
}

TEST_F(Decoder, JmpPinSuffixComesLast) {
    sideSet(1, false);
    machine().execctrl |= 5u << 24;
    setLabels(machine(), {{"loop:", 3}});
    expectAll({{0x12C3, padded("JMP PIN loop", 23) + " SIDE &b1(GP15)[2] 'GP5"}});
}

// The text is padded to 48 characters with hints and to 30 without. The comment starts after the
// first apostrophe, or is the whole line if there is none, with runs of spaces reduced to one.
TEST_F(Decoder, ListingPadsTheWordAndKeepsTheComment) {
    struct Case {
        bool noHints;
        std::int64_t word;
        std::string line;
        std::string listing;
    };
    const Case cases[] = {
        {false, 0xE081, "  set pindirs, 1   ' make   it   output  ",
         padded("SET PINDIRS &b00001(GP4-GP0)", 48) + "; make it output\r\n"},
        {false, 0xA042, "   nop  ", padded("NOP", 48) + "; nop\r\n"},
        {false, 0xA042, "nop 'a 'b", padded("NOP", 48) + ";a 'b\r\n"},
        {true, 0xE081, "set pindirs 1 'out", padded("SET PINDIRS &b00001", 30) + ";out\r\n"},
    };
    for (const Case& c : cases) {
        pasm.noHints = c.noHints;
        EXPECT_EQ(listingText(pio, pasm.noHints, c.word, c.line), c.listing) << c.line;
    }
}

TEST_F(Decoder, ListingNeverCutsALongerText) {
    sideSet(1, false);
    pasm.noHints = true;
    // The decoded text has 23+9=32 characters, past the width of 30, so the comment follows with
    // no space.
    EXPECT_EQ(listingText(pio, pasm.noHints, 0xB042, "nop side 1"), padded("NOP", 23) + " SIDE &b1;nop side 1\r\n");
}

TEST_F(Decoder, ListingCountsCharactersNotBytes) {
    setLabels(machine(), {{"\xC3\xA9t\xC3\xA9:", 2}});
    // The decoded text is 7 characters but 9 bytes, so padding to 48 takes 41 spaces.
    EXPECT_EQ(listingText(pio, pasm.noHints, 0x0002, "jmp x"), "JMP \xC3\xA9t\xC3\xA9" + std::string(41, ' ') + ";jmp x\r\n");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The decoder against its first form, which read the word's 16 binary digits as a text:
// every word, on machines of every side-set count (with and without SIDE_EN), several SET
// pin counts, labels, hints on and off, both chips; and values wider than a word.
TEST(DecoderOracle, EveryWordDecodesAsTheFirstFormDecodedIt) {
    PioHarness harness;
    PioAssembler& pio = harness.pio;
    PioHarness::setLabels(currentMachine(pio), {{"loop:", 3}, {"far:", 17}});
    pio.inBase = 4;
    // Three pins from 30 make the OUT hints run past GP31.
    pio.outBase = 30;
    pio.outCount = 3;
    pio.sideSetBase = 9;
    const std::string source = "  set x, 1   [2]  ' a   comment  ";
    // Side-set count, SIDE_EN and setCount are fully crossed, 8*2*3=48; the chip and the hints
    // option vary along with them. Both registers are assigned whole, so nothing carries over from
    // one set-up to the next.
    for (int config = 0; config < 48; ++config) {
        PioMachine& machine = currentMachine(pio);
        machine.pinctrl = static_cast<std::uint32_t>(config % 8) << 29;
        machine.execctrl = (config / 8 % 2 ? 0x40000000u : 0) | (17u << 24);
        pio.setCount = config / 16 * 2;  // 0, 2, 4
        pio.rp2350 = config % 3 == 0;
        const bool noHints = config % 5 == 0;
        for (std::int64_t word = 0; word <= 0xFFFF; ++word) {
            ASSERT_EQ(decodePioWord(pio, noHints, word), oracle::decodePioWord(pio, noHints, word))
                << std::hex << word << " config " << config;
            if (word % 97 == 0) {
                ASSERT_EQ(listingText(pio, noHints, word, source), oracle::listingText(pio, noHints, word, source));
            }
        }
        // The oracle keeps the first 16 binary digits of a wider value, not the low 16 bits:
        // 0x1A042 has 17 digits and is read as 0xD021.
        for (std::int64_t wide : {std::int64_t{0x1A042}, std::int64_t{-1}, std::int64_t{0x7FFFFFFF}})
            ASSERT_EQ(decodePioWord(pio, noHints, wide), oracle::decodePioWord(pio, noHints, wide)) << wide;
    }
}

}  // namespace
}  // namespace corvane
