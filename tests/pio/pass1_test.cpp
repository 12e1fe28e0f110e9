/*
 * Feeds source lines to the first reading of the PIO assembler and checks what it leaves behind:
 * labels with their addresses, the next free address of a block, the chosen block and machine, and
 * the debug log. Lines run in order over one state, so a directive governs the lines after it. The
 * last test skips the reading, fills in labels directly and compares the label lookups with a
 * plain search.
 */
#include "pio/pass1.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pio/decoder.h"
#include "pio/readings.h"
#include "pio_harness.h"

namespace corvane {
namespace {

class Pass1 : public ::testing::Test, public PioHarness {
protected:
    void lines(std::initializer_list<const char*> source) {
        PioContext c = context();
        for (const char* line : source) pass1Line(c, line);
    }
    // Returns a copy in the order the labels were met, so the comparisons below check order as
    // well as names and addresses.
    std::vector<PioLabel> labels(int block, int sm) { return pio.machines[block][sm].labels.inOrder; }
};

TEST_F(Pass1, LabelsTakeTheAddressCountOfTheirBlock) {
    lines({".pio 1", "nop", "set pins 1", "jmp 0", "Next:"});
    // The three instructions take addresses 0 to 2 and .pio takes none, so the label gets 3. Its
    // name is kept in lower case with the colon.
    EXPECT_EQ(labels(1, 0), (std::vector<PioLabel>{{"next:", 3}}));
    EXPECT_EQ(pio.nextAddress[1], 3);
}

TEST_F(Pass1, OriginMovesTheAddressCount) {
    lines({".pio 0", ".origin 8", "start:", "nop", "nop", "loop:"});
    EXPECT_EQ(labels(0, 0), (std::vector<PioLabel>{{"start:", 8}, {"loop:", 10}}));
}

TEST_F(Pass1, LabelsStandAloneOrBeforeAnInstruction) {
    lines({"setup:", "a:b:", "\tlabel:", "back: ' comment", ":", "public entry:", "loop: nop", "\tjmp x ; as in C:",
           "lp:\tout pins, 1", "note: this is prose", "public lp2: set x, 1", "x: y: nop"});
    // Only nop, jmp, out and set take an address, which puts lp: at 2 and lp2: at 3. Neither a:b:,
    // the prose line nor x: y: nop gives a label or an address.
    EXPECT_EQ(labels(0, 0), (std::vector<PioLabel>{{"setup:", 0},
                                                    {"label:", 0},
                                                    {"back:", 0},
                                                    {":", 0},
                                                    {"entry:", 0},
                                                    {"loop:", 0},
                                                    {"lp:", 2},
                                                    {"lp2:", 3}}));
    EXPECT_EQ(pio.nextAddress[0], 4);
}

TEST_F(Pass1, DirectivesAreWholeFirstWords) {
    lines({".pioneer 1", ".smooth 2", ".pio 1 ' block", ".sm 3", ".program  blink ' x", ".word 5"});
    EXPECT_EQ(pio.pio, 1);
    EXPECT_EQ(pio.sm, 3);
    // The run of blanks before the name is dropped, but the blank before the comment mark stays.
    EXPECT_EQ(pio.pioProgramName, "blink ");
    EXPECT_EQ(pio.nextAddress[1], 1);
}

TEST_F(Pass1, ValuesOutsideTheHardwareAreIgnored) {
    lines({".pio 3", ".sm 4", ".origin 32", ".pio -1"});
    EXPECT_EQ(pio.pio, 0);
    EXPECT_EQ(pio.sm, 0);
    EXPECT_EQ(pio.machines[0][0].origin, 0);
}

TEST_F(Pass1, DefinesAndLayoutAreTracedInTheDebugLog) {
    lines({".define public LED 25", ".define Led 25", ".pio 1", ".sm 2", ".origin 3"});
    EXPECT_EQ(debugLog(),
              ".define public led 25\r\nled 25\r\n.define led 25\r\nled 25\r\n.pio 1\r\nPIO=1\r\n.sm 2\r\nSM=2\r\n"
              ".origin 3\r\n");
    EXPECT_EQ(errorFile(), "");
}

// The label lookups against a search of the labels in the order pass 1 met them, on
// random runs of labels whose names and addresses come back.
TEST_F(Pass1, LabelLookupsSameAsASearchInOrder) {
    const auto firstAddress = [](const std::vector<PioLabel>& labels, const std::string& name) {
        for (const PioLabel& label : labels)
            if (label.name == name) return std::optional<std::int32_t>(label.address);
        return std::optional<std::int32_t>();
    };
    const auto firstName = [](const std::vector<PioLabel>& labels, std::int32_t address) {
        for (const PioLabel& label : labels)
            if (label.address == address) return label.name.substr(0, label.name.size() - 1);
        return std::to_string(address);
    };
    std::mt19937 random(7042024);
    const auto number = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    for (int round = 0; round < 200; ++round) {
        std::vector<PioLabel> labels;
        // Up to 39 labels drawn from 12 names and 8 addresses make repeats common, and a count of
        // 0 tests the empty machine; a lookup must then give the first match.
        for (int i = number(40); i > 0; --i) labels.push_back({"l" + std::to_string(number(12)) + ":", number(8)});
        setLabels(machine(), labels);
        for (int name = 0; name < 12; ++name) {
            const std::string label = "l" + std::to_string(name) + ":";
            ASSERT_EQ(labelAddress(pio, label, false), firstAddress(labels, label)) << label;
        }
        for (std::int32_t address = 0; address < 8; ++address)
            ASSERT_EQ(labelForAddress(pio, address), firstName(labels, address)) << address;
    }
}

}  // namespace
}  // namespace corvane
