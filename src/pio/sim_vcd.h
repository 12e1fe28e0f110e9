// The simulation as IEEE 1364 value change dumps, for waveform viewers and the software
// of logic analysers. Corvane-sim.vcd holds a 1-bit wire per GPIO that a block's machines
// use, named GPn in a scope per PIO block (PIO0), 0, 1, or z where the block does not
// drive it: 1-bit wires only, which every reader takes. Corvane-sim-state.vcd adds a
// scope per machine inside its block's (SM0) with its PC, X, Y, ISR, OSR, shift counts
// and FIFO levels, for viewers of vectors such as GTKWave.
#pragma once

#include <cstdint>
#include <string>

#include "pio/sim.h"
#include "pio/sim_text.h"

namespace corvane {

inline constexpr const char* simVcdName = "Corvane-sim.vcd";
inline constexpr const char* simStateVcdName = "Corvane-sim-state.vcd";

// One time base for the whole dump, as the machines run in lock step: the cycle of the
// first machine that gives a .frequency, in whole nanoseconds where it is whole, else in
// picoseconds (rounded); without any .frequency one unit of 1 ns a cycle, so that the
// times are the cycle numbers. Cycle t's values stand from the time of t.
struct VcdTimeBase {
    std::int64_t frequency = 0;  // 0: none given
    bool picoseconds = false;
    std::int64_t time(std::int64_t cycle) const;
};
VcdTimeBase vcdTimeBase(const SimTrace& trace);

// Definitions, $dumpvars at time 0 and only changes after, and the end of the last cycle:
// both dumps at once, in one pass over the cycles, or one of them whole.
void writeSimulationVcds(const SimTrace& trace, const TextSink& wires, const TextSink& state);
std::string simulationVcd(const SimTrace& trace, bool withState);

}  // namespace corvane
