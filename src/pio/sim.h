// A cycle simulation of the PIO state machines of the RP2040 and of the RP2350 (PIO
// version 1): what the assembled program does to the pins, cycle by cycle, from the words
// it loads and the register images it sets. One step is one state-machine clock cycle
// (the clock divider is not simulated).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pio/registers.h"

namespace corvane {

inline constexpr std::int64_t fewestSimCycles = 1;
inline constexpr std::int64_t mostSimCycles = 100000;
inline constexpr std::int64_t defaultSimCycles = 100;

// A machine as its PIO INIT MACHINE command sets it up, with the words its side writes
// into its TX FIFO.
struct SimMachineSetup {
    int sm = 0;
    std::uint32_t pinctrl = 0x14000000;
    std::uint32_t execctrl = 0x0001F000;
    std::uint32_t shiftctrl = 0x000C0000;
    int origin = 0;  // the first instruction
    std::int64_t frequency = 0;  // 0 when not given
    std::vector<std::uint32_t> txWords;
    // The RX FIFO's entries as .sim_rxfifo preloads them: what MOV osr, rxfifo[] reads
    // before the machine writes them.
    std::array<std::uint32_t, 4> rxEntries{};
};

// The machines of one PIO block that run together, sharing its instruction memory, its
// IRQ flags and the GPIOs. On the RP2350 an instruction reaches the IRQ flags of the
// neighbouring blocks too, so every block steps in each cycle.
struct SimBlockSetup {
    int pio = 0;  // 0 to 2
    std::array<std::uint16_t, instructionMemorySize> memory{};  // 0, a jump to 0, where nothing is loaded
    std::vector<SimMachineSetup> machines;  // in machine order
};

struct SimSetup {
    bool rp2350 = false;  // the RP2350's PIO: version 1 instructions, its register layout, three blocks
    std::int64_t cycles = defaultSimCycles;
    std::array<std::uint8_t, gpioCount> inputLevels{};  // the level outside holds each GPIO at
    std::vector<SimBlockSetup> blocks;
};

// A word read from the RX FIFO, or written by MOV rxfifo[], isr into an entry that the
// processor side reads.
struct SimRxWord {
    std::int64_t cycle = 0;
    std::uint32_t value = 0;
    int entry = -1;  // the entry a MOV rxfifo[] wrote; -1 for a word pushed into the FIFO
    bool operator==(const SimRxWord&) const = default;
};

struct SimRegisters {
    int pc = 0;
    std::uint32_t x = 0, y = 0, isr = 0, osr = 0;
    int isrCount = 0;  // bits shifted in
    int osrCount = 32;  // bits shifted out: an OSR that holds nothing counts 32
    bool operator==(const SimRegisters&) const = default;
};

// A value from a cycle on, as that cycle ends, until the next change: the registers and
// the FIFO levels are traced by their changes, which are few in a long run.
struct SimChange {
    std::int32_t cycle = 0;
    std::uint32_t value = 0;
    bool operator==(const SimChange&) const = default;
};

// The registers whose changes the trace keeps, for the state dump.
enum SimRegister { SimX, SimY, SimIsr, SimOsr, SimIsrCount, SimOsrCount, simRegisterCount };

// The level of each of the first `cycles` cycles, 0 before the first change.
std::vector<std::uint8_t> levelsOf(const std::vector<SimChange>& changes, std::int64_t cycles);

// The wraps of a machine: the PC going from the wrap top to the wrap bottom, as the
// instruction at the wrap top completes.
struct SimWraps {
    std::int64_t count = 0;
    std::int64_t last = -1;                // the cycle of the latest wrap
    std::int64_t shortest = 0, longest = 0;  // cycles from one wrap to the next, once there are two
};

// How long a GPIO stays at a level: the runs between two edges, in cycles.
struct SimSpan {
    std::int64_t shortest = 0, longest = 0;
    bool operator==(const SimSpan&) const = default;
};

// A GPIO row that has edges (changes between a driven 0 and a driven 1).
struct SimGpioTiming {
    int gpio = 0;
    std::int64_t edges = 0;
    std::optional<SimSpan> high, low;  // none without a run between two edges
    // The edges repeat with this many cycles, of which periodHigh high; 0 when they do
    // not repeat (at least twice) in the run.
    std::int64_t period = 0, periodHigh = 0;
    bool operator==(const SimGpioTiming&) const = default;
};

// The timing figures of a machine, which measureTiming adds to a trace.
struct SimMachineTiming {
    std::vector<SimGpioTiming> gpios;  // the machine's GPIO rows that have edges
    std::int64_t stalled = 0;          // cycles
};

// A GPIO as one machine sees it: one character a cycle, '0' or '1' for the level the
// PIO block drives, 'z' where its output is not enabled.
struct SimWave {
    int gpio = 0;
    std::string levels;
    bool driven = false;  // the machine drives it at some point; else it only reads it
};

// Entry t of each per-cycle record is the state after the clock edge that ends cycle t.
struct SimMachineTrace {
    int pio = 0, sm = 0;
    std::int64_t frequency = 0;
    std::vector<std::uint8_t> pc;  // the address of the instruction that owns the cycle
    std::string state;             // 'e' completes, 's' stalled, 'd' a delay cycle
    // The words in the TX FIFO and in the RX FIFO as a cycle ends, before the program's
    // side writes the TX FIFO and reads the RX FIFO at the start of the next.
    std::vector<SimChange> txLevel, rxLevel;
    std::vector<SimWave> waves;    // by GPIO number
    std::vector<SimRxWord> rx;     // the words read from its RX FIFO
    std::array<std::vector<SimChange>, simRegisterCount> registers;  // from the reset values on
    SimWraps wraps;
    SimRegisters final;
    std::optional<SimMachineTiming> timing;  // once measured
};

struct SimTrace {
    std::int64_t cycles = 0;
    std::array<std::uint8_t, gpioCount> inputLevels{};
    std::vector<SimMachineTrace> machines;  // by PIO block, then machine
};

SimTrace simulate(const SimSetup& setup);

}  // namespace corvane
