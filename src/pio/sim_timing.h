// The timing figures of a simulation, measured once from its trace for the report, the
// JSON trace and the picture: per GPIO row that has edges, the number of edges, the
// shortest and longest high and low times and, where the edges repeat, the period and
// its high part; per machine, the stalled cycles (the wraps the simulation counts itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pio/sim.h"

namespace corvane {

// Edges are changes between a driven 0 and a driven 1 from one cycle to the next; a time
// is a run between two edges, so the runs cut by the start or the end of the simulation,
// or by an undriven cycle, are not counted. The edges repeat when, for the fewest edges k
// (even, at most mostEdgesInPeriod) that fits, every edge is followed k edges later by
// one the same number of cycles on, at least twice over.
inline constexpr std::int64_t mostEdgesInPeriod = 64;
void measureTiming(SimTrace& trace);

// "1,563": an integer with its thousands grouped.
std::string groupedNumber(std::int64_t value);
// A time in three significant figures, in the largest unit that gives at least 1:
// "8.68 us", "17.4 us", "500 ps".
std::string timeText(double seconds);

// The figures as the report writes them and the picture's legend shows them, one line
// each: a line per GPIO with edges, then the wraps and the stalled cycles, in cycles and,
// with a frequency, in time; none for a trace not measured.
std::vector<std::string> timingLines(const SimMachineTrace& machine);

}  // namespace corvane
