#include "pio/sim_report.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "pio/operands.h"

namespace corvane {
namespace {

constexpr std::size_t labelWidth = 10;
constexpr std::int64_t cyclesPerMark = 8;
constexpr const char* highMark = "\u203E";  // overline: the level is high

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

std::string hex8(std::uint32_t value) { return "&H" + paddedHex(value, 8); }


std::string rulerRow(std::int64_t first, std::int64_t last) {
    std::string row(static_cast<std::size_t>(2 * (last - first)), ' ');
    for (std::int64_t cycle = first; cycle < last; cycle += cyclesPerMark) {
        const std::string number = std::to_string(cycle);
        row.replace(static_cast<std::size_t>(2 * (cycle - first)), number.size(), number);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return padded("cycle", labelWidth) + row;
}

std::string pcRow(const SimMachineTrace& machine, std::int64_t first, std::int64_t last) {
    std::string row = padded("PC", labelWidth);
    for (std::int64_t t = first; t < last; ++t) row += paddedHex(machine.pc[static_cast<std::size_t>(t)], 2);
    return row;
}

std::string waveRow(const std::string& label, const std::string& levels, std::int64_t first, std::int64_t last) {
    std::string row = padded(label, labelWidth);
    for (std::int64_t t = first; t < last; ++t) {
        const char level = levels[static_cast<std::size_t>(t)];
        const char* mark = level == '1' ? highMark : level == '0' ? "_" : ".";
        row.append(mark).append(mark);
    }
    return row;
}

std::string stallRow(const SimMachineTrace& machine, std::int64_t first, std::int64_t last) {
    std::string row = padded("stalled", labelWidth);
    for (std::int64_t t = first; t < last; ++t) row += machine.state[static_cast<std::size_t>(t)] == 's' ? "ss" : "  ";
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

void addBands(const ReportLineSink& line, const SimTrace& trace, const SimMachineTrace& machine) {
    for (std::int64_t first = 0; first < trace.cycles; first += cyclesPerBand) {
        const std::int64_t last = std::min(trace.cycles, first + cyclesPerBand);
        line(rulerRow(first, last));
        line(pcRow(machine, first, last));
        for (const SimWave& wave : machine.waves) line(waveRow(simWaveLabel(wave, trace), wave.levels, first, last));
        line(stallRow(machine, first, last));
        line({});
    }
}

std::string heading(const SimTrace& trace, const SimMachineTrace& machine) {
    std::string text = simMachineName(machine.pio, machine.sm) + ": " + std::to_string(trace.cycles) + " cycles";
    if (machine.frequency > 0)
        text += ", " + cycleTimeText(machine.frequency) + " a cycle at " + std::to_string(machine.frequency) + " Hz";
    return text;
}

std::string rxLine(const SimRxWord& word) {
    const std::string cycle = std::to_string(word.cycle);
    if (word.entry < 0) return "RX FIFO: " + hex8(word.value) + " read in cycle " + cycle;
    return "RX FIFO entry " + std::to_string(word.entry) + ": " + hex8(word.value) + " put in cycle " + cycle;
}

void addMachine(const ReportLineSink& line, const SimTrace& trace, const SimMachineTrace& machine) {
    line(heading(trace, machine));
    addBands(line, trace, machine);
    if (machine.rx.empty()) line("RX FIFO: no word read");
    for (const SimRxWord& word : machine.rx) line(rxLine(word));
    const SimRegisters& r = machine.final;
    line("Final: PC &H" + paddedHex(static_cast<std::uint32_t>(r.pc), 2) + "  X " + hex8(r.x) + "  Y " +
                    hex8(r.y) + "  ISR " + hex8(r.isr) + " (" + std::to_string(r.isrCount) + " bits in)  OSR " +
                    hex8(r.osr) + " (" + std::to_string(r.osrCount) + " bits out)");
    line({});
}

std::string jsonNumbers(const std::vector<std::uint8_t>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ",";
        text += std::to_string(values[i]);
    }
    return text + "]";
}

std::string jsonMachine(const SimMachineTrace& machine) {
    std::string text = "{\"pio\": " + std::to_string(machine.pio) + ", \"sm\": " + std::to_string(machine.sm) +
                       ", \"frequency\": " + std::to_string(machine.frequency) + ", \"pc\": " + jsonNumbers(machine.pc) +
                       ", \"state\": \"" + machine.state + "\", \"waves\": {";
    for (std::size_t i = 0; i < machine.waves.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + simGpioName(machine.waves[i].gpio) + "\": \"" + machine.waves[i].levels + "\"";
    }
    text += "}, \"rx\": [";
    for (std::size_t i = 0; i < machine.rx.size(); ++i) {
        if (i > 0) text += ", ";
        const SimRxWord& word = machine.rx[i];
        text += "{\"cycle\": " + std::to_string(word.cycle);
        if (word.entry >= 0) text += ", \"entry\": " + std::to_string(word.entry);
        text += ", \"value\": " + std::to_string(word.value) + "}";
    }
    const SimRegisters& r = machine.final;
    text += "], \"final\": {\"pc\": " + std::to_string(r.pc) + ", \"x\": " + std::to_string(r.x) +
            ", \"y\": " + std::to_string(r.y) + ", \"isr\": " + std::to_string(r.isr) +
            ", \"isr_count\": " + std::to_string(r.isrCount) + ", \"osr\": " + std::to_string(r.osr) +
            ", \"osr_count\": " + std::to_string(r.osrCount) + "}}";
    return text;
}

}  // namespace

std::string simMachineName(int pio, int sm) { return "PIO " + std::to_string(pio) + " state machine " + std::to_string(sm); }

std::string simGpioName(int gpio) { return "GPIO" + std::to_string(gpio); }

std::string simWaveLabel(const SimWave& wave, const SimTrace& trace) {
    std::string label = simGpioName(wave.gpio);
    if (!wave.driven) label += "=" + std::to_string(trace.inputLevels[static_cast<std::size_t>(wave.gpio)]);
    return label;
}

std::string durationText(double seconds) {
    static constexpr struct {
        double scale;
        const char* unit;
    } units[] = {{1, "s"}, {1e3, "ms"}, {1e6, "us"}, {1e9, "ns"}};
    for (const auto& unit : units) {
        const double value = seconds * unit.scale;
        if (value >= 1 || unit.scale == units[std::size(units) - 1].scale || seconds == 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", value);
            std::string number = text;
            while (number.back() == '0') number.pop_back();
            if (number.back() == '.') number.pop_back();
            return number + " " + unit.unit;
        }
    }
    return {};
}

std::string cycleTimeText(std::int64_t frequency) {
    return frequency > 0 ? durationText(1.0 / static_cast<double>(frequency)) : std::string();
}

void writeSimulationReport(const SimTrace& trace, const std::vector<SimSkipped>& skipped, const ReportLineSink& line) {
    line({});
    line("'" + std::string(32, '-') + " PIO Simulation " + std::string(32, '-'));
    line("Cycles of the state machine clock; `" + std::string(highMark) + "` high, `_` low, `.` not driven; PC in "
         "hexadecimal.");
    line({});
    for (const SimSkipped& machine : skipped)
        line(simMachineName(machine.pio, machine.sm) + ": not simulated, its PIO block has errors");
    if (!skipped.empty()) line({});
    if (trace.machines.empty() && skipped.empty()) line("No state machine got a program to simulate.");
    for (const SimMachineTrace& machine : trace.machines) addMachine(line, trace, machine);
}

std::string simulationJson(const SimTrace& trace) {
    std::string text = "{\"cycles\": " + std::to_string(trace.cycles) + ", \"machines\": [";
    for (std::size_t i = 0; i < trace.machines.size(); ++i) text += (i > 0 ? ",\n" : "\n") + jsonMachine(trace.machines[i]);
    return text + "\n]}\n";
}

}  // namespace corvane
