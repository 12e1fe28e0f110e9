/*
 * Turns a simulation trace into two texts: a report to read, line by line, and a JSON trace for
 * programs. writeSimulationReport hands each machine to addMachine, which sends the heading, the
 * waveform bands, the timing, the words and the final registers to the line sink.
 * writeSimulationJson walks the same trace through putMachine into a ChunkedText, which passes it
 * on in pieces. Both spell long runs from tables made beforehand: a copy of fixed size, then an
 * advance by the real length, so what lies past the advance is scrap that the next copy overwrites
 * and the buffers need slack for it.
 */
#include "pio/sim_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "pio/operands.h"
#include "pio/sim_timing.h"

namespace corvane {
namespace {

// Shorter labels are padded to this, so the cells of each row start in the same column: "GPIO29=1"
// takes 8 and leaves two spaces.
constexpr std::size_t labelWidth = 10;
constexpr std::int64_t cyclesPerMark = 8;
// One column wide but three bytes in UTF-8, so a row's byte length is not its width.
constexpr const char* highMark = "\u203E";  // overline: the level is high
constexpr char hexDigits[] = "0123456789ABCDEF";

std::string hex8(std::uint32_t value) { return "&H" + paddedHex(value, 8); }

// A row of a band is made in one buffer, its label padded and its cells written at a
// pointer: the waveform of a long run is most of the report.
class Row {
public:
    // The label, then room for the band's cells, each written with up to eight bytes.
    char* start(std::string_view label) {
        // A label is cut at 128 bytes, which leaves the cells their full room.
        const std::size_t size = std::min(label.size(), sizeof text_ - cellRoom);
        // Only the label's field is blanked. The cells still hold the previous row's bytes, so a
        // row has to write each byte it counts in.
        std::memset(text_, ' ', labelWidth);
        std::memcpy(text_, label.data(), size);
        return text_ + std::max(size, labelWidth);
    }
    // The row up to `end`, without trailing spaces when asked.
    std::string_view finish(const char* end, bool trimmed) const {
        std::size_t size = static_cast<std::size_t>(end - text_);
        if (trimmed)
            while (size > 0 && text_[size - 1] == ' ') --size;
        // A view into text_, good until the next start() on this Row: the receiver must use or
        // copy it before then.
        return {text_, size};
    }

private:
    // Six bytes a cycle is a pair of high marks; the 48 are slack for copies that run past the
    // last cell. In a band that is all high, cycle 63 starts at byte 378 and its eight-byte copy
    // ends at 386, beyond the 384 that the cells fill.
    static constexpr std::size_t cellRoom = 6 * cyclesPerBand + 48;
    char text_[128 + cellRoom];
};

// The number of every eighth cycle, at its cycle's place.
std::string_view rulerRow(Row& row, std::int64_t first, std::int64_t last) {
    char* cells = row.start("cycle");
    char* end = cells;
    // Blanks the gaps between the numbers, which the row before left filled.
    std::memset(cells, ' ', static_cast<std::size_t>(2 * (last - first)));
    for (std::int64_t cycle = first; cycle < last; cycle += cyclesPerMark) {
        // A cycle is two columns wide, so marks stand 16 columns apart, more than the digits of
        // mostSimCycles need. `end` stays behind the last number, which leaves no trailing blanks.
        end = putDecimal(cells + 2 * (cycle - first), static_cast<std::uint64_t>(cycle));
    }
    return row.finish(end, false);
}

// Like the other rows, takes the record of the whole run and indexes it by absolute cycle, not by
// place in the band.
std::string_view pcRow(Row& row, const std::uint8_t* pc, std::int64_t first, std::int64_t last) {
    char* at = row.start("PC");
    for (std::int64_t t = first; t < last; ++t) {
        *at++ = hexDigits[pc[t] >> 4];
        *at++ = hexDigits[pc[t] & 15];
    }
    return row.finish(at, false);
}

// The two marks of a level, by its character, and the marks of eight cycles at that
// level: a table spares a branch a cycle, and a run of one level goes eight at a time.
struct WaveCell {
    // At most six bytes are used; the array is eight so that a copy has one fixed size. `eight` is
    // full at 8 * 6 = 48 for the high mark, and holds 16 for the others.
    char bytes[8] = {};
    char eight[48] = {};
    std::size_t size = 0;
};

const std::array<WaveCell, 256>& waveCells() {
    // Built once, on the first call, and shared by all rows after it.
    static const std::array<WaveCell, 256> cells = [] {
        std::array<WaveCell, 256> all;
        for (std::size_t c = 0; c < all.size(); ++c) {
            WaveCell& cell = all[c];
            // Any character other than '0' and '1', such as the 'z' of an output that is not
            // enabled, shows as a dot.
            const std::string mark = c == '1' ? std::string(highMark) : c == '0' ? "_" : ".";
            const std::string two = mark + mark;
            std::memcpy(cell.bytes, two.data(), two.size());
            for (std::size_t i = 0; i < 8; ++i) std::memcpy(cell.eight + i * two.size(), two.data(), two.size());
            cell.size = two.size();
        }
        return all;
    }();
    return cells;
}

// Goes through memcpy because the text may start at any address, where reading it as a 64-bit
// integer would not be allowed.
std::uint64_t eightAt(const char* text) {
    std::uint64_t eight;
    std::memcpy(&eight, text, sizeof eight);
    return eight;
}

std::string_view waveRow(Row& row, std::string_view label, const char* levels, std::int64_t first, std::int64_t last) {
    const WaveCell* cells = waveCells().data();
    char* at = row.start(label);
    for (std::int64_t t = first; t < last;) {
        const WaveCell& cell = cells[static_cast<unsigned char>(levels[t])];
        // Multiplying by the repeated 01 bytes copies the level into all eight: '1' is 0x31 and
        // gives 0x3131313131313131. The bound comes first, so the load stays inside the band and a
        // run is cut at its end.
        if (t + 8 <= last && eightAt(levels + t) == 0x0101010101010101u * static_cast<unsigned char>(levels[t])) {
            std::memcpy(at, cell.eight, sizeof cell.eight);
            at += 8 * cell.size;
            t += 8;
            continue;
        }
        // Copies all eight bytes but advances by two or six; the surplus is overwritten by the
        // next cell or left out by finish().
        std::memcpy(at, cell.bytes, sizeof cell.bytes);
        at += cell.size;
        ++t;
    }
    return row.finish(at, false);
}

// A FIFO's level, one digit a cycle.
std::string_view levelRow(Row& row, const char* label, const std::uint8_t* levels, std::int64_t first, std::int64_t last) {
    char* at = row.start(label);
    for (std::int64_t t = first; t < last; ++t) {
        *at++ = static_cast<char>('0' + levels[t]);
        *at++ = ' ';
    }
    return row.finish(at, true);
}

// Up to the band's last stalled cycle.
std::string_view stallRow(Row& row, const char* state, std::int64_t first, std::int64_t last) {
    char* at = row.start("stalled");
    char* end = at;
    for (std::int64_t t = first; t < last; ++t) {
        const bool stalled = state[t] == 's';
        // Both columns are written for running cycles too, as the buffer still holds the row
        // before. A band without a stall ends at `at`, and trimming leaves the bare label.
        at[0] = at[1] = stalled ? 's' : ' ';
        at += 2;
        if (stalled) end = at;
    }
    return row.finish(end, true);
}

// Writes the waveform in bands of cyclesPerBand, the last one shorter: 100 cycles give 0 to 63 and
// 64 to 99. One Row serves all lines, so each must be used up by the sink before the next is made.
void addBands(const ReportLineSink& line, const SimTrace& trace, const SimMachineTrace& machine) {
    std::vector<std::string> labels;
    for (const SimWave& wave : machine.waves) labels.push_back(simWaveLabel(wave, trace));
    const bool tx = simFifoHoldsAWord(machine.txLevel), rx = simFifoHoldsAWord(machine.rxLevel);
    // The changes are expanded once for the whole run, not per band, and not at all for a FIFO
    // that stays empty, which gets no row.
    const std::vector<std::uint8_t> txLevels = tx ? levelsOf(machine.txLevel, trace.cycles) : std::vector<std::uint8_t>();
    const std::vector<std::uint8_t> rxLevels = rx ? levelsOf(machine.rxLevel, trace.cycles) : std::vector<std::uint8_t>();
    Row row;
    for (std::int64_t first = 0; first < trace.cycles; first += cyclesPerBand) {
        const std::int64_t last = std::min(trace.cycles, first + cyclesPerBand);
        line(rulerRow(row, first, last));
        line(pcRow(row, machine.pc.data(), first, last));
        for (std::size_t i = 0; i < machine.waves.size(); ++i)
            line(waveRow(row, labels[i], machine.waves[i].levels.data(), first, last));
        if (tx) line(levelRow(row, "TX FIFO", txLevels.data(), first, last));
        if (rx) line(levelRow(row, "RX FIFO", rxLevels.data(), first, last));
        line(stallRow(row, machine.state.data(), first, last));
        line({});
    }
}

// Without a frequency the heading gives the cycles alone; at 125000000 Hz it adds "8 ns a cycle".
std::string heading(const SimTrace& trace, const SimMachineTrace& machine) {
    std::string text = simMachineName(machine.pio, machine.sm) + ": " + std::to_string(trace.cycles) + " cycles";
    if (machine.frequency > 0)
        text += ", " + cycleTimeText(machine.frequency) + " a cycle at " + std::to_string(machine.frequency) + " Hz";
    return text;
}

std::string rxLine(const SimRxWord& word) {
    const std::string cycle = std::to_string(word.cycle);
    // A negative entry marks a word pushed into the FIFO; otherwise it is the entry that MOV
    // rxfifo[] wrote.
    if (word.entry < 0) return "RX FIFO: " + hex8(word.value) + " read in cycle " + cycle;
    return "RX FIFO entry " + std::to_string(word.entry) + ": " + hex8(word.value) + " put in cycle " + cycle;
}

void addMachine(const ReportLineSink& line, const SimTrace& trace, const SimMachineTrace& machine) {
    line(heading(trace, machine));
    addBands(line, trace, machine);
    for (const std::string& timing : timingLines(machine)) line(timing);
    if (machine.rx.empty()) line("RX FIFO: no word read");
    for (const SimRxWord& word : machine.rx) line(rxLine(word));
    const SimRegisters& r = machine.final;
    line("Final: PC &H" + paddedHex(static_cast<std::uint32_t>(r.pc), 2) + "  X " + hex8(r.x) + "  Y " +
                    hex8(r.y) + "  ISR " + hex8(r.isr) + " (" + std::to_string(r.isrCount) + " bits in)  OSR " +
                    hex8(r.osr) + " (" + std::to_string(r.osrCount) + " bits out)");
    line({});
}

// "[0,1,1,2]": the numbers below 256 from a table, each with its comma, and a run of one
// number eight at a time.
class SmallNumbers {
public:
    SmallNumbers() {
        for (int n = 0; n < 256; ++n) {
            const std::string text = std::to_string(n) + ",";
            std::string eight;
            for (int i = 0; i < 8; ++i) eight += text;
            // Copied without a terminator: "255," fills the four bytes of its slot, and eight of
            // them the 32 of the other. size_ holds the real length.
            std::memcpy(text_[n], text.data(), text.size());
            std::memcpy(eight_[n], eight.data(), eight.size());
            size_[n] = static_cast<std::uint8_t>(text.size());
        }
    }
    void put(ChunkedText& out, const std::vector<std::uint8_t>& values) const {
        out.put('[');
        const std::uint8_t* value = values.data();
        const std::uint8_t* end = value + values.size();
        while (value < end) {
            char* at = out.place();
            // The count is tested first, so that fewer than eight remaining values are never read
            // as eight.
            if (end - value >= 8 && eightAt(value) == 0x0101010101010101u * *value) {
                std::memcpy(at, eight_[*value], sizeof eight_[0]);
                out.advance(at + 8 * size_[*value]);
                value += 8;
            } else {
                std::memcpy(at, text_[*value], sizeof text_[0]);
                out.advance(at + size_[*value]);
                ++value;
            }
        }
        finish(out, !values.empty());
    }
    // The values of the first `cycles` cycles from their changes, a run at a time.
    void put(ChunkedText& out, const std::vector<SimChange>& changes, std::int64_t cycles) const {
        out.put('[');
        std::int64_t t = 0;
        // Segment i runs up to change i with the value of the change before it, 0 for the first;
        // one more segment runs to the end. Changes to 1 at cycle 2 and to 0 at cycle 5, over 8
        // cycles, give [0,0,1,1,1,0,0,0]. A change at cycle 0 makes the first segment empty.
        for (std::size_t i = 0; i <= changes.size() && t < cycles; ++i) {
            const std::int64_t end = i < changes.size() ? std::min<std::int64_t>(changes[i].cycle, cycles) : cycles;
            const std::uint32_t value = i == 0 ? 0 : changes[i - 1].value;
            // The table ends at 255, so the traced values must fit a byte, as FIFO levels do.
            run(out, static_cast<std::uint8_t>(value), end - t);
            t = std::max(t, end);
        }
        finish(out, cycles > 0);
    }

private:
    static std::uint64_t eightAt(const std::uint8_t* values) {
        std::uint64_t eight;
        std::memcpy(&eight, values, sizeof eight);
        return eight;
    }
    void run(ChunkedText& out, std::uint8_t value, std::int64_t count) const {
        for (; count >= 8; count -= 8) {
            char* at = out.place();
            std::memcpy(at, eight_[value], sizeof eight_[0]);
            out.advance(at + 8 * size_[value]);
        }
        for (; count > 0; --count) {
            char* at = out.place();
            std::memcpy(at, text_[value], sizeof text_[0]);
            out.advance(at + size_[value]);
        }
    }
    static void finish(ChunkedText& out, bool any) {
        // The comma is still in the buffer, because no place() or put() has come since it was
        // written. An empty list has none, and taking one back would remove the bracket.
        if (any) out.takeBack(1);  // the last comma
        out.put(']');
    }

    char text_[256][4] = {};
    char eight_[256][32] = {};
    std::uint8_t size_[256] = {};
};

// Nothing is escaped: the callers pass GPIO names and strings of state or level characters.
void putQuoted(ChunkedText& out, std::string_view text) {
    out.put('"');
    out.put(text);
    out.put('"');
}

// `name` is the raw text before the number, with its commas, quotes and brackets. The value must
// not be negative, since it is written as unsigned; a 32-bit register fits the signed 64 bits
// whole.
void putField(ChunkedText& out, const char* name, std::int64_t value) {
    out.put(name);
    out.number(static_cast<std::uint64_t>(value));
}

// `name` has to open the bracket that this closes. Without a span nothing is written, so the key
// is absent rather than null.
void putSpan(ChunkedText& out, const char* name, const std::optional<SimSpan>& span) {
    if (!span) return;
    putField(out, name, span->shortest);
    putField(out, ", ", span->longest);
    out.put(']');
}

// Needs machine.timing to be set, which putMachine tests before the call.
void putTiming(ChunkedText& out, const SimMachineTrace& machine) {
    const SimMachineTiming& timing = *machine.timing;
    putField(out, ", \"timing\": {\"stalled\": ", timing.stalled);
    putField(out, ", \"wraps\": ", machine.wraps.count);
    // The distance between wraps exists only from the second wrap on.
    if (machine.wraps.count > 1) {
        putField(out, ", \"wrap_cycles\": [", machine.wraps.shortest);
        putField(out, ", ", machine.wraps.longest);
        out.put(']');
    }
    out.put(", \"gpios\": {");
    for (std::size_t i = 0; i < timing.gpios.size(); ++i) {
        const SimGpioTiming& gpio = timing.gpios[i];
        if (i > 0) out.put(", ");
        putQuoted(out, simGpioName(gpio.gpio));
        putField(out, ": {\"edges\": ", gpio.edges);
        putSpan(out, ", \"high\": [", gpio.high);
        putSpan(out, ", \"low\": [", gpio.low);
        if (gpio.period > 0) {
            putField(out, ", \"period\": ", gpio.period);
            putField(out, ", \"period_high\": ", gpio.periodHigh);
        }
        out.put('}');
    }
    out.put("}}");
}

void putMachine(ChunkedText& out, const SmallNumbers& numbers, const SimMachineTrace& machine, std::int64_t cycles) {
    putField(out, "{\"pio\": ", machine.pio);
    putField(out, ", \"sm\": ", machine.sm);
    out.put(", \"frequency\": ");
    // Written through to_string, which takes the signed value as it is, where putField would make
    // it unsigned.
    out.put(std::to_string(machine.frequency));
    out.put(", \"pc\": ");
    numbers.put(out, machine.pc);
    out.put(", \"state\": ");
    // A text longer than ChunkedText's room goes straight to the sink after a flush, so a long
    // run's states are not copied into the buffer.
    putQuoted(out, machine.state);
    out.put(", \"tx_level\": ");
    numbers.put(out, machine.txLevel, cycles);
    out.put(", \"rx_level\": ");
    numbers.put(out, machine.rxLevel, cycles);
    out.put(", \"waves\": {");
    for (std::size_t i = 0; i < machine.waves.size(); ++i) {
        if (i > 0) out.put(", ");
        putQuoted(out, simGpioName(machine.waves[i].gpio));
        out.put(": ");
        putQuoted(out, machine.waves[i].levels);
    }
    out.put("}, \"rx\": [");
    for (std::size_t i = 0; i < machine.rx.size(); ++i) {
        const SimRxWord& word = machine.rx[i];
        putField(out, i > 0 ? ", {\"cycle\": " : "{\"cycle\": ", word.cycle);
        // The key is there only for a word put by MOV rxfifo[]; the -1 of a pushed word must not
        // reach putField.
        if (word.entry >= 0) putField(out, ", \"entry\": ", word.entry);
        putField(out, ", \"value\": ", word.value);
        out.put('}');
    }
    const SimRegisters& r = machine.final;
    putField(out, "], \"final\": {\"pc\": ", r.pc);
    putField(out, ", \"x\": ", r.x);
    putField(out, ", \"y\": ", r.y);
    putField(out, ", \"isr\": ", r.isr);
    putField(out, ", \"isr_count\": ", r.isrCount);
    putField(out, ", \"osr\": ", r.osr);
    putField(out, ", \"osr_count\": ", r.osrCount);
    out.put('}');
    if (machine.timing) putTiming(out, machine);
    out.put('}');
}

}  // namespace

std::string simMachineName(int pio, int sm) { return "PIO " + std::to_string(pio) + " state machine " + std::to_string(sm); }

std::string simGpioName(int gpio) { return "GPIO" + std::to_string(gpio); }

// The level before the first change is 0, so a FIFO without changes counts as empty throughout.
bool simFifoHoldsAWord(const std::vector<SimChange>& levels) {
    return std::any_of(levels.begin(), levels.end(), [](const SimChange& change) { return change.value != 0; });
}

std::string simWaveLabel(const SimWave& wave, const SimTrace& trace) {
    std::string label = simGpioName(wave.gpio);
    if (!wave.driven) label.append("=").append(std::to_string(trace.inputLevels[static_cast<std::size_t>(wave.gpio)]));
    return label;
}

std::string durationText(double seconds) {
    static constexpr struct {
        double scale;
        const char* unit;
    } units[] = {{1, "s"}, {1e3, "ms"}, {1e6, "us"}, {1e9, "ns"}};
    // Goes from the largest unit down and stops at the first that gives at least 1: 0.0000015 s
    // fails as s and ms and becomes "1.5 us". The last unit takes whatever is smaller, and zero
    // stops at once as "0 s".
    for (const auto& unit : units) {
        const double value = seconds * unit.scale;
        if (value >= 1 || unit.scale == units[std::size(units) - 1].scale || seconds == 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", value);
            std::string number = text;
            while (number.back() == '0') number.pop_back();
            // The point has kept the zeros before it from being stripped: "100.000" becomes "100."
            // and then "100".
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

void writeSimulationJson(const SimTrace& trace, const TextSink& sink) {
    // The table is built on the first call and kept for later ones.
    static const SmallNumbers numbers;
    // Keeps a reference to the sink and sends its last piece when it is destroyed, as this
    // function returns.
    ChunkedText out(sink);
    putField(out, "{\"cycles\": ", trace.cycles);
    out.put(", \"machines\": [");
    for (std::size_t i = 0; i < trace.machines.size(); ++i) {
        out.put(i > 0 ? ",\n" : "\n");
        putMachine(out, numbers, trace.machines[i], trace.cycles);
    }
    out.put("\n]}\n");
}

std::string simulationJson(const SimTrace& trace) {
    std::string text;
    // `text` is complete only once the call has returned, after that last flush.
    writeSimulationJson(trace, [&](std::string_view piece) { text.append(piece); });
    return text;
}

}  // namespace corvane
