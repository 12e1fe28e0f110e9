#include "pio/sim_timing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <iterator>

#include "pio/sim_report.h"
#include "pio/sim_text.h"

namespace corvane {
namespace {

// A GPIO's edges as the scan of its wave finds them.
struct EdgeScan {
    std::vector<std::int32_t> edges;  // the cycles that start a new level
    std::int64_t runStart = -1;       // the edge of the run going on; -1 once undriven since
    bool gapSinceEdge = false;        // undriven since the latest edge
    bool gapBetweenEdges = false;     // undriven somewhere between two edges: no repeat
    SimGpioTiming timing;
};

void addRun(std::optional<SimSpan>& span, std::int64_t length) {
    if (!span) {
        span = SimSpan{length, length};
        return;
    }
    span->shortest = std::min(span->shortest, length);
    span->longest = std::max(span->longest, length);
}

void noteEdge(EdgeScan& scan, std::int64_t cycle, bool wasHigh) {
    if (scan.runStart >= 0) addRun(wasHigh ? scan.timing.high : scan.timing.low, cycle - scan.runStart);
    if (scan.gapSinceEdge) scan.gapBetweenEdges = true;
    scan.edges.push_back(static_cast<std::int32_t>(cycle));
    scan.runStart = cycle;
    scan.gapSinceEdge = false;
}

// The fewest edges (an even number, so that the level matches) after which the edges
// repeat, at least twice over; the high cycles of one period count from the first edge.
void findPeriod(EdgeScan& scan, const std::string& wave) {
    const std::vector<std::int32_t>& e = scan.edges;
    const std::size_t n = e.size();
    if (scan.gapBetweenEdges) return;
    for (std::size_t k = 2; k <= static_cast<std::size_t>(mostEdgesInPeriod) && 2 * k + 1 <= n; k += 2) {
        const std::int32_t period = e[k] - e[0];
        bool fits = true;
        for (std::size_t i = 1; i + k < n && fits; ++i) fits = e[i + k] - e[i] == period;
        if (!fits) continue;
        scan.timing.period = period;
        for (std::size_t j = 0; j < k; ++j)
            if (wave[static_cast<std::size_t>(e[j])] == '1') scan.timing.periodHigh += e[j + 1] - e[j];
        return;
    }
}

SimGpioTiming timingOf(const SimWave& wave) {
    EdgeScan scan;
    scan.timing.gpio = wave.gpio;
    forEachChange(wave.levels, [&](std::size_t t) {
        const char level = wave.levels[t], before = wave.levels[t - 1];
        if (level == 'z') {
            scan.runStart = -1;
            scan.gapSinceEdge = !scan.edges.empty();
        } else if (before != 'z') {
            noteEdge(scan, static_cast<std::int64_t>(t), before == '1');
        }
    });
    scan.timing.edges = static_cast<std::int64_t>(scan.edges.size());
    findPeriod(scan, wave.levels);
    return scan.timing;
}

// The machines of a block show each of its GPIOs alike: each is measured once.
void measureBlockGpios(std::vector<SimMachineTrace>& machines, int pio) {
    std::array<std::optional<SimGpioTiming>, gpioCount> measured;
    for (SimMachineTrace& machine : machines) {
        if (machine.pio != pio) continue;
        for (const SimWave& wave : machine.waves) {
            std::optional<SimGpioTiming>& timing = measured[static_cast<std::size_t>(wave.gpio)];
            if (!timing) timing = timingOf(wave);
            if (timing->edges > 0) machine.timing->gpios.push_back(*timing);
        }
    }
}

// Three significant figures, without trailing zeros.
std::string threeFigures(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    if (std::string(text).find('e') != std::string::npos) std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

struct Unit {
    double scale;
    const char* name;
};

// In the largest unit in which the value, to three figures, is at least 1.
std::string inUnits(double value, const Unit* units, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; ++i)
        if (std::stod(threeFigures(value * units[i].scale)) >= 1) return threeFigures(value * units[i].scale) + " " + units[i].name;
    return threeFigures(value * units[count - 1].scale) + " " + units[count - 1].name;
}

std::string rateText(double hertz) {
    static constexpr Unit units[] = {{1e-9, "GHz"}, {1e-6, "MHz"}, {1e-3, "kHz"}, {1, "Hz"}};
    return inUnits(hertz, units, std::size(units));
}

std::string cyclesText(std::int64_t cycles) { return groupedNumber(cycles) + (cycles == 1 ? " cycle" : " cycles"); }

// "8 cycles (8 us)", "8 to 16 cycles (8 us to 16 us)"; the time at the frequency.
std::string spanText(std::int64_t shortest, std::int64_t longest, std::int64_t frequency) {
    const bool one = shortest == longest;
    std::string text = one ? cyclesText(shortest) : groupedNumber(shortest) + " to " + cyclesText(longest);
    if (frequency <= 0) return text;
    const double cycle = 1.0 / static_cast<double>(frequency);
    const std::string first = timeText(static_cast<double>(shortest) * cycle);
    return text + " (" + (one ? first : first + " to " + timeText(static_cast<double>(longest) * cycle)) + ")";
}

// "8", "8 to 16": a run's range in cycles, or, with a unit, in time at the frequency.
std::string rangeText(const SimSpan& span, double unit, const std::function<std::string(double)>& text) {
    const std::string first = text(static_cast<double>(span.shortest) * unit);
    return span.shortest == span.longest ? first : first + " to " + text(static_cast<double>(span.longest) * unit);
}

std::string dutyText(const SimGpioTiming& timing) {
    return threeFigures(100.0 * static_cast<double>(timing.periodHigh) / static_cast<double>(timing.period)) + "%";
}

// The figures of a GPIO in one measure: in cycles ("high 8 cycles, ... period 16 cycles"),
// or in time at the frequency ("high 8.68 us to 17.4 us, ... period 17.4 us (57.6 kHz)"),
// or bare cycle counts ("high 8 to 16, ... period 16") after the time.
enum class Measure { Cycles, Time, CycleCounts };

std::string figuresText(const SimGpioTiming& timing, std::int64_t frequency, Measure measure) {
    const double unit = measure == Measure::Time ? 1.0 / static_cast<double>(frequency) : 1.0;
    const std::function<std::string(double)> text = [&](double value) {
        if (measure == Measure::Time) return timeText(value);
        return groupedNumber(static_cast<std::int64_t>(value));
    };
    const std::string unitName = measure == Measure::Cycles ? " cycles" : "";
    auto span = [&](const SimSpan& s) {
        return rangeText(s, unit, text) + (measure == Measure::Cycles ? (s.longest == 1 ? " cycle" : " cycles") : "");
    };
    std::vector<std::string> parts;
    if (timing.high) parts.push_back("high " + span(*timing.high));
    if (timing.low) parts.push_back("low " + span(*timing.low));
    if (timing.period > 0) {
        std::string period = "period " + span(SimSpan{timing.period, timing.period});
        if (measure == Measure::Time) period += " (" + rateText(1 / (static_cast<double>(timing.period) * unit)) + ")";
        parts.push_back(period);
        if (measure != Measure::CycleCounts) parts.push_back("duty " + dutyText(timing));
    }
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
    return joined;
}

// "GP2: 1,563 edges, high 8.68 us to 17.4 us, low 8.68 us to 78.1 us (cycles: high 8 to
// 16, low 8 to 72)": in time at the frequency with the cycles after it, or in cycles.
std::string gpioLine(const SimGpioTiming& timing, std::int64_t frequency) {
    std::string line = "GP" + std::to_string(timing.gpio) + ": " + groupedNumber(timing.edges) +
                       (timing.edges == 1 ? " edge" : " edges");
    const bool timed = frequency > 0;
    const std::string figures = figuresText(timing, frequency, timed ? Measure::Time : Measure::Cycles);
    if (figures.empty()) return line;
    line += ", " + figures;
    if (timed) line += " (cycles: " + figuresText(timing, frequency, Measure::CycleCounts) + ")";
    return line;
}

std::string wrapsLine(const SimWraps& wraps, std::int64_t frequency) {
    if (wraps.count == 0) return "Wraps: none";
    std::string line = "Wraps: " + groupedNumber(wraps.count);
    if (wraps.count > 1) line += ", one every " + spanText(wraps.shortest, wraps.longest, frequency);
    return line;
}

}  // namespace

void measureTiming(SimTrace& trace) {
    std::uint8_t measuredBlocks = 0;
    for (SimMachineTrace& machine : trace.machines)
        machine.timing = SimMachineTiming{{}, std::count(machine.state.begin(), machine.state.end(), 's')};
    for (const SimMachineTrace& machine : trace.machines) {
        const auto block = static_cast<std::uint8_t>(1u << (machine.pio & 7));
        if (measuredBlocks & block) continue;
        measuredBlocks |= block;
        measureBlockGpios(trace.machines, machine.pio);
    }
}

std::string groupedNumber(std::int64_t value) {
    const auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::string timeText(double seconds) {
    static constexpr Unit units[] = {{1, "s"}, {1e3, "ms"}, {1e6, "us"}, {1e9, "ns"}, {1e12, "ps"}};
    return inUnits(seconds, units, std::size(units));
}

std::vector<std::string> timingLines(const SimMachineTrace& machine) {
    if (!machine.timing) return {};
    std::vector<std::string> lines;
    for (const SimGpioTiming& gpio : machine.timing->gpios) lines.push_back(gpioLine(gpio, machine.frequency));
    lines.push_back(wrapsLine(machine.wraps, machine.frequency));
    const std::int64_t cycles = static_cast<std::int64_t>(machine.state.size());
    const double share = cycles > 0 ? 100.0 * static_cast<double>(machine.timing->stalled) / static_cast<double>(cycles) : 0;
    lines.push_back("Stalled: " + groupedNumber(machine.timing->stalled) + " of " + cyclesText(cycles) + " (" +
                    threeFigures(share) + "%)");
    return lines;
}

}  // namespace corvane
