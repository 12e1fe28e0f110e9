#include "pio/pass1.h"

#include <gtest/gtest.h>

#include "driver/run.h"
#include "platform/recording.h"

namespace corvane {
namespace {

class Pass1 : public ::testing::Test {
protected:
    void lines(std::initializer_list<const char*> source) {
        for (const char* line : source) pass1Line(run, line);
    }
    std::vector<PioLabel> labels(int pio, int sm) { return run.pio.machines[pio][sm].labels; }

    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

TEST_F(Pass1, LabelsTakeTheAddressCountOfTheirBlock) {
    lines({".pio 1", "nop", "set pins 1", "jmp 0", "Next:"});
    EXPECT_EQ(labels(1, 0), (std::vector<PioLabel>{{"next:", 3}}));
    EXPECT_EQ(run.pio.nextAddress[1], 3);
}

TEST_F(Pass1, OriginMovesTheAddressCount) {
    lines({".pio 0", ".origin 8", "start:", "nop", "nop", "loop:"});
    EXPECT_EQ(labels(0, 0), (std::vector<PioLabel>{{"start:", 8}, {"loop:", 10}}));
}

TEST_F(Pass1, OnlyWholeLinesAreLabels) {
    lines({"setup:", "loop: nop", "a:b:", "\tlabel:", "back: ' comment", ":"});
    EXPECT_EQ(labels(0, 0), (std::vector<PioLabel>{{"setup:", 0}, {"\tlabel:", 0}, {"back:", 0}, {":", 0}}));
    EXPECT_EQ(run.pio.nextAddress[0], 0);
}

TEST_F(Pass1, DirectivesAreWholeFirstWords) {
    lines({".pioneer 1", ".smooth 2", ".pio 1 ' block", ".sm 3", ".program  blink ' x", ".word 5"});
    EXPECT_EQ(run.pio.pio, 1);
    EXPECT_EQ(run.pio.sm, 3);
    EXPECT_EQ(run.pio.pioProgramName, "blink ");
    EXPECT_EQ(run.pio.nextAddress[1], 1);
}

TEST_F(Pass1, ValuesOutsideTheHardwareAreIgnored) {
    lines({".pio 2", ".sm 4", ".origin 32", ".pio -1"});
    EXPECT_EQ(run.pio.pio, 0);
    EXPECT_EQ(run.pio.sm, 0);
    EXPECT_EQ(run.pio.machines[0][0].origin, 0);
}

TEST_F(Pass1, DefinesAreRecordedAndLogged) {
    recording.files.addFolder("/data");
    run.directives.debugLog = true;
    run.files.debugLog = recording.files.createFile("/data/Corvane.txt");
    lines({".define public LED 25", ".define Led 25", ".pio 1", ".sm 2"});
    ASSERT_EQ(run.pio.defines.size(), 2u);
    EXPECT_EQ(run.pio.defines[0].name, "led");
    EXPECT_EQ(run.pio.defines[1].value, "25");
    EXPECT_EQ(recording.files.files["/data/Corvane.txt"],
              ".define public led 25\r\nled 25\r\n.define led 25\r\nled 25\r\n.pio 1\r\nPIO=1\r\n.sm 2\r\nSM=2\r\n");
}

}  // namespace
}  // namespace corvane
