// The PIO of the RP2040 and of the RP2350: their sizes, and the fields of the three
// configuration register images, EXECCTRL, PINCTRL and SHIFTCTRL, as each chip lays them
// out (the RP2350 moves the status fields and adds IN_COUNT and the RX FIFO's modes).
#pragma once

#include <cstdint>

namespace corvane {

inline constexpr int gpioCount = 32;
inline constexpr int instructionMemorySize = 32;  // words of a PIO block

struct RegisterField {
    int lowBit;
    int width;
};

namespace execctrl {
inline constexpr RegisterField sideEnable{30, 1};     // SIDE_EN: the side-set is optional
inline constexpr RegisterField sideDirection{29, 1};  // SIDE_PINDIR: side-set drives directions
inline constexpr RegisterField jmpPin{24, 5};
inline constexpr RegisterField outEnableSelect{19, 5};
inline constexpr RegisterField inlineOutEnable{18, 1};
inline constexpr RegisterField outSticky{17, 1};
inline constexpr RegisterField wrapTop{12, 5};
inline constexpr RegisterField wrapBottom{7, 5};
inline constexpr RegisterField statusSelect{4, 1};
inline constexpr RegisterField statusLevel{0, 4};
// The RP2350's: STATUS_SEL 0 TX level, 1 RX level, 2 an IRQ flag.
inline constexpr RegisterField statusSelectRp2350{5, 2};
inline constexpr RegisterField statusLevelRp2350{0, 5};
}  // namespace execctrl

namespace pinctrl {
inline constexpr RegisterField sideSetCount{29, 3};  // counts the enable bit when SIDE_EN is set
inline constexpr RegisterField setCount{26, 3};
inline constexpr RegisterField outCount{20, 6};
inline constexpr RegisterField inBase{15, 5};
inline constexpr RegisterField sideSetBase{10, 5};
inline constexpr RegisterField setBase{5, 5};
inline constexpr RegisterField outBase{0, 5};
}  // namespace pinctrl

namespace shiftctrl {
inline constexpr RegisterField fjoinRx{31, 1};
inline constexpr RegisterField fjoinTx{30, 1};
inline constexpr RegisterField pullThreshold{25, 5};
inline constexpr RegisterField pushThreshold{20, 5};
inline constexpr RegisterField outShiftDirection{19, 1};
inline constexpr RegisterField inShiftDirection{18, 1};
inline constexpr RegisterField autopull{17, 1};
inline constexpr RegisterField autopush{16, 1};
// The RP2350's: the RX FIFO's entries written (PUT) or read (GET) by MOV rxfifo[], and the
// number of pins IN reads (0 for 32).
inline constexpr RegisterField fjoinRxPut{15, 1};
inline constexpr RegisterField fjoinRxGet{14, 1};
inline constexpr RegisterField inCount{0, 5};
}  // namespace shiftctrl

inline std::uint32_t fieldValue(std::uint32_t image, RegisterField field) {
    return (image >> field.lowBit) & ((std::uint32_t{1} << field.width) - 1);
}

// The image with the field replaced by value: a directive given twice replaces its
// field, and no value reaches a neighbouring field.
inline std::uint32_t withField(std::uint32_t image, RegisterField field, std::int64_t value) {
    const std::uint32_t mask = ((std::uint32_t{1} << field.width) - 1) << field.lowBit;
    return (image & ~mask) | ((static_cast<std::uint32_t>(value) << field.lowBit) & mask);
}

}  // namespace corvane
