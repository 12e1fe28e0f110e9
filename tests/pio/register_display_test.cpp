#include "pio/register_display.h"

#include <gtest/gtest.h>

#include "driver/run.h"
#include "platform/recording.h"

namespace corvane {
namespace {

class RegisterDisplay : public ::testing::Test {
protected:
    RegisterDisplay() { run.files.errorFile = recording.files.createFile(path); }
    std::string errorFile() { return recording.files.files[path]; }

    const std::string path = "/work/PasmErrors.txt";
    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

TEST_F(RegisterDisplay, WithShowRegsTheBitPictureOfTheChangeIsWritten) {
    run.pasm.showRegs = true;
    run.pio.sm = 2;
    currentMachine(run.pio).pinctrl = 0x14000060;
    EXPECT_EQ(showRegisterChange(run, RegisterKind::PinCtrl, 0x14000000, "9:5 SET_BASE", ".set_base 3"), pioDone);
    EXPECT_EQ(errorFile(),
              ".set_base 3\r\n"
              "3322222222221111111111 -Bits 9:5 SET_BASE\r\n"
              "10987654321098765432109876543210\r\n"
              "00010100000000000000000000000000\r\n"
              "00010100000000000000000001100000(PINCTRL)\r\n"
              "\r\n");
}

TEST_F(RegisterDisplay, EachKindShowsItsOwnImage) {
    run.pasm.showRegs = true;
    run.pio.pio = 1;
    PioMachine& machine = currentMachine(run.pio);
    machine.execctrl = 0x80000001;
    machine.shiftctrl = 0xFFFFFFFF;
    showRegisterChange(run, RegisterKind::ExecCtrl, 0, "29 PINDIRS", "a");
    showRegisterChange(run, RegisterKind::ShiftCtrl, 0, "31 FJOIN_RX", "b");
    showRegisterChange(run, static_cast<RegisterKind>(4), 0, "x", "c");
    const std::string heading = "10987654321098765432109876543210\r\n" + std::string(32, '0') + "\r\n";
    EXPECT_EQ(errorFile(), "a\r\n3322222222221111111111 -Bits 29 PINDIRS\r\n" + heading +
                               "10000000000000000000000000000001(EXECCTRL)\r\n\r\n"
                               "b\r\n3322222222221111111111 -Bits 31 FJOIN_RX\r\n" +
                               heading + std::string(32, '1') +
                               "(SHIFTCTRL)\r\n\r\n"
                               "c\r\n3322222222221111111111 -Bits x\r\n" +
                               heading + "Internal fault - Unknown register passed To writeparmerro\r\n\r\n");
}

TEST_F(RegisterDisplay, WithoutShowRegsNothingIsWritten) {
    EXPECT_EQ(showRegisterChange(run, RegisterKind::PinCtrl, 0, "9:5 SET_BASE", ".set_base 3"), pioAccepted);
    EXPECT_EQ(errorFile(), "");
}

}  // namespace
}  // namespace corvane
