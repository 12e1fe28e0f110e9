// The simulation as text: its section of the check report, and the machine-readable trace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pio/sim.h"
#include "pio/sim_text.h"

namespace corvane {

inline constexpr std::int64_t cyclesPerBand = 64;

// A machine that got a program in a block with errors, which is not simulated.
struct SimSkipped {
    int pio = 0, sm = 0;
};

// "PIO 0 state machine 1", and "GPIO5", as the report, the trace and the picture name them.
std::string simMachineName(int pio, int sm);
std::string simGpioName(int gpio);
// A GPIO's row: its name, and for one the machine only reads, the level held at its input
// ("GPIO5=1").
std::string simWaveLabel(const SimWave& wave, const SimTrace& trace);

// A FIFO gets its row and its lane when it holds a word at some point.
bool simFifoHoldsAWord(const std::vector<SimChange>& levels);

// A time as "8 ns" or "1.5 us": in the largest unit that gives at least 1, to 3 decimals.
std::string durationText(double seconds);
// The time of one cycle at the frequency; empty without one.
std::string cycleTimeText(std::int64_t frequency);

// Takes the report's lines one at a time, without line ends: a long simulation is
// written as it is made, never held whole.
using ReportLineSink = std::function<void(std::string_view)>;

// The report: per machine its heading, the waveform in bands of 64 cycles (with a row for
// each FIFO that holds a word at some point), its timing as measureTiming found it, the
// words read from its RX FIFO (and those MOV rxfifo[] put in its entries) and its final
// registers.
void writeSimulationReport(const SimTrace& trace, const std::vector<SimSkipped>& skipped, const ReportLineSink& line);

// {"cycles": N, "machines": [...]}, one machine a line; its "timing" once measured.
void writeSimulationJson(const SimTrace& trace, const TextSink& sink);
std::string simulationJson(const SimTrace& trace);

}  // namespace corvane
