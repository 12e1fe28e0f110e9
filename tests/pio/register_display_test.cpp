/*
 * Checks the text that showRegisterChange writes to the error file when a directive alters a state
 * machine register. The fixture doubles as the harness, so a test stores the new value in the
 * machine and passes the old one to show; the picture then sets the two side by side in binary.
 * The showRegs flag decides whether there is a picture, and the returned line kind tells the two
 * outcomes apart.
 */
#include "pio/register_display.h"

#include <gtest/gtest.h>

#include "pio_harness.h"

namespace corvane {
namespace {

class RegisterDisplay : public ::testing::Test, public PioHarness {
protected:
    PioLineKind show(RegisterKind kind, std::uint32_t oldValue, const std::string& label, const std::string& line) {
        PioContext c = context();
        return showRegisterChange(c, kind, oldValue, label, line);
    }
};

TEST_F(RegisterDisplay, WithShowRegsTheBitPictureOfTheChangeIsWritten) {
    pasm.showRegs = true;
    pio.sm = 2;
    machine().pinctrl = 0x14000060;
    EXPECT_EQ(show(RegisterKind::PinCtrl, 0x14000000, "9:5 SET_BASE", ".set_base 3"), PioLineKind::Done);
    // Under the bit rulers, whose tens row stops at bit 10, stand the old image and the new one.
    // Base 3 in bits 9:5 is 0x60, so the rows differ in bits 6 and 5.
    EXPECT_EQ(errorFile(),
              ".set_base 3\r\n"
              "3322222222221111111111 -Bits 9:5 SET_BASE\r\n"
              "10987654321098765432109876543210\r\n"
              "00010100000000000000000000000000\r\n"
              "00010100000000000000000001100000(PINCTRL)\r\n"
              "\r\n");
}

TEST_F(RegisterDisplay, EachKindShowsItsOwnImage) {
    pasm.showRegs = true;
    pio.pio = 1;
    PioMachine& m = machine();
    m.execctrl = 0x80000001;
    m.shiftctrl = 0xFFFFFFFF;
    show(RegisterKind::ExecCtrl, 0, "29 PINDIRS", "a");
    show(RegisterKind::ShiftCtrl, 0, "31 FJOIN_RX", "b");
    // The value 4 matches no register the display knows: the heading and the old image still
    // appear, and the fault text takes the place of the new image.
    show(static_cast<RegisterKind>(4), 0, "x", "c");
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
    EXPECT_EQ(show(RegisterKind::PinCtrl, 0, "9:5 SET_BASE", ".set_base 3"), PioLineKind::Accepted);
    EXPECT_EQ(errorFile(), "");
}

}  // namespace
}  // namespace corvane
