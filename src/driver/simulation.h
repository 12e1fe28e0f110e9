// The PIO simulation of a PIOCHECK run that a #PIOSIM line asks for.
#pragma once

#include <optional>

#include "pio/sim.h"

namespace corvane {

struct Run;

// Simulates every machine that got a program, measures its timing, adds the simulation to
// the check report and writes Corvane-sim.json, Corvane-sim.svg, Corvane-sim.vcd and
// Corvane-sim-state.vcd in the data folder. The trace, for the check window; none when no
// simulation was asked for.
std::optional<SimTrace> simulateForCheckReport(Run& run);

}  // namespace corvane
