#include "pio/sim_vcd.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace corvane {
namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t picosecondsPerSecond = 1'000'000'000'000;

// The short codes that stand for the variables in the changes: "!" to "~", then two
// characters, and so on.
std::string identifier(std::size_t index) {
    std::string code;
    do {
        code += static_cast<char>('!' + index % 94);
        index /= 94;
    } while (index > 0);
    return code;
}

// The values of a machine that the state dump follows, as a cycle leaves them.
enum StateVariable { Pc, X, Y, Isr, Osr, IsrCount, OsrCount, TxLevel, RxLevel, stateVariableCount };

struct Variable {
    const char* name;
    int width;
};
constexpr Variable stateVariables[stateVariableCount] = {{"PC", 5},       {"X", 32},        {"Y", 32},
                                                         {"ISR", 32},     {"OSR", 32},      {"ISR_count", 6},
                                                         {"OSR_count", 6}, {"TX_level", 4}, {"RX_level", 4}};
constexpr bool isWide(int v) { return stateVariables[v].width == 32; }

// A whole change as the dump writes it ("1!\n", "b101 #\n"), made once for each value a
// narrow variable can take: most changes of a busy run are of the PC and the wires.
struct ChangeText {
    char text[16] = {};
    std::uint8_t size = 0;
};

ChangeText changeText(const std::string& value, const std::string& code) {
    ChangeText change;
    const std::string text = value + code + "\n";
    change.size = static_cast<std::uint8_t>(text.size());
    std::memcpy(change.text, text.data(), text.size());
    return change;
}

std::string binary(std::uint32_t value) {
    std::string digits;
    for (int b = value == 0 ? 0 : std::bit_width(value) - 1; b >= 0; --b) digits += static_cast<char>('0' + ((value >> b) & 1));
    return digits;
}

// A PIO block's wires: the GPIOs its machines use, each with its code, its wave (the
// machines of a block show a GPIO alike) and its changes' texts, and the wires that
// change in each cycle.
struct BlockWires {
    int pio = 0;
    std::uint32_t used = 0;
    std::string codes[gpioCount];
    const std::string* waves[gpioCount] = {};
    ChangeText texts[gpioCount][3];  // to 0, 1 and z
    std::vector<std::uint32_t> changed;
};

// A machine's state variables: their codes, values and the texts of their changes (of
// each value for the narrow ones), where the changes of each but the PC stand, and the
// variables that change in each cycle.
struct MachineState {
    const SimMachineTrace* machine = nullptr;
    std::string codes[stateVariableCount];
    std::uint32_t values[stateVariableCount] = {};
    std::vector<ChangeText> texts[stateVariableCount];  // by value, for the narrow ones
    ChangeText suffixes[stateVariableCount];            // " code\n", for the wide ones
    const SimChange* next[stateVariableCount] = {};  // the next change of each but the PC
    std::vector<std::uint16_t> changed;              // the variables that change, by cycle
    const std::uint8_t* pc = nullptr;
};

BlockWires& wiresOf(std::vector<BlockWires>& blocks, int pio) {
    for (BlockWires& wires : blocks)
        if (wires.pio == pio) return wires;
    BlockWires& wires = blocks.emplace_back();
    wires.pio = pio;
    return wires;
}

// 0 for '0', 1 for '1', 2 for 'z', without a branch: '0' and 'z' are even, and of the
// three only 'z' has bit 6 set.
int levelIndex(char level) { return (level & 1) | ((level >> 5) & 2); }

// The most a variable's change writes: "b", 32 digits, " ", its code and a line end, and
// the bytes past them that its fixed-size copies write over.
constexpr std::size_t largestChange = 64;

// A dump being written: its text, whether it holds the machines' state, and, while a
// cycle's changes are written, where they stand and whether its time is written yet.
struct Output {
    Output(const TextSink& sink, bool state, std::size_t largestCycle)
        : text(sink, largestCycle), withState(state) {}
    ChunkedText text;
    bool withState = false;
    char* at = nullptr;
    bool stamped = false;
};

char* putText(char* at, const ChangeText& change) {
    std::memcpy(at, change.text, sizeof change.text);
    return at + change.size;
}

// The eight binary digits of each byte.
struct ByteDigits {
    char digits[256][8];
    constexpr ByteDigits() : digits() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) digits[b][i] = static_cast<char>('0' + ((b >> (7 - i)) & 1));
    }
};
constexpr ByteDigits byteDigits;

// "b101 code": a 32-bit value in binary without leading zeros. The value is shifted to
// lose them and its 32 digits written whole, of which the first `digits` stay: the same
// work for every value, which a loop on its length would not be.
char* putWide(char* at, const ChangeText& suffix, std::uint32_t value) {
    *at++ = 'b';
    const int digits = value == 0 ? 1 : std::bit_width(value);
    const std::uint32_t shifted = value << (32 - digits);
    for (int byte = 0; byte < 4; ++byte) std::memcpy(at + 8 * byte, byteDigits.digits[(shifted >> (24 - 8 * byte)) & 255], 8);
    return putText(at + digits, suffix);
}

// Both dumps are written in one pass over the cycles, the wires' changes to both; each
// cycle's changes are written at a place taken once for the cycle.
class VcdWriter {
public:
    VcdWriter(const SimTrace& trace, const TextSink* wiresSink, const TextSink* stateSink)
        : trace_(trace), base_(vcdTimeBase(trace)) {
        for (const SimMachineTrace& machine : trace.machines) {
            BlockWires& wires = wiresOf(blocks_, machine.pio);
            for (const SimWave& wave : machine.waves) {
                wires.used |= std::uint32_t{1} << wave.gpio;
                if (!wires.waves[wave.gpio]) wires.waves[wave.gpio] = &wave.levels;
            }
        }
        std::size_t codes = 0;
        for (BlockWires& wires : blocks_) startWires(wires, codes);
        if (stateSink)
            for (const SimMachineTrace& machine : trace.machines) startState(machines_.emplace_back(), machine, codes);
        const std::size_t largestCycle = 32 + largestChange * (gpioCount * blocks_.size() + stateVariableCount * machines_.size());
        if (wiresSink) outputs_[outputCount_++] = &wires_.emplace(*wiresSink, false, largestCycle);
        if (stateSink) outputs_[outputCount_++] = &state_.emplace(*stateSink, true, largestCycle);
    }

    void write() {
        for (Output& out : outputs()) header(out);
        if (trace_.cycles <= 0) return;
        for (Output& out : outputs()) {
            out.text.put("#0\n$dumpvars\n");
            char* at = out.text.place();
            for (const BlockWires& wires : blocks_) {
                for (int gpio = 0; gpio < gpioCount; ++gpio)
                    if ((wires.used >> gpio) & 1) at = putText(at, wires.texts[gpio][levelIndex((*wires.waves[gpio])[0])]);
                out.text.advance(at);
                at = out.text.place();
            }
            if (out.withState)
                for (const MachineState& state : machines_) {
                    for (int v = 0; v < stateVariableCount; ++v) at = change(at, state, v);
                    out.text.advance(at);
                    at = out.text.place();
                }
            out.text.advance(at);
            out.text.put("$end\n");
        }
        for (std::int64_t t = 1; t < trace_.cycles; ++t) {
            wireChanges(t);
            if (state_)
                for (MachineState& machine : machines_) stateChanges(*state_, machine, t);
            for (Output& out : outputs()) {
                if (!out.stamped) continue;
                out.text.advance(out.at);
                out.stamped = false;
            }
        }
        for (Output& out : outputs()) {
            stamp(out, trace_.cycles);
            out.text.advance(out.at);
        }
    }

private:
    void startWires(BlockWires& wires, std::size_t& codes) {
        wires.changed.assign(static_cast<std::size_t>(std::max<std::int64_t>(trace_.cycles, 0)), 0);
        for (int gpio = 0; gpio < gpioCount; ++gpio) {
            if (!wires.waves[gpio]) continue;
            wires.codes[gpio] = identifier(codes++);
            for (int level = 0; level < 3; ++level)
                wires.texts[gpio][level] = changeText(std::string(1, "01z"[level]), wires.codes[gpio]);
            forEachChange(*wires.waves[gpio], [&](std::size_t t) { wires.changed[t] |= std::uint32_t{1} << gpio; });
        }
    }

    void startState(MachineState& state, const SimMachineTrace& machine, std::size_t& codes) {
        state.machine = &machine;
        state.pc = machine.pc.data();
        for (int v = 0; v < stateVariableCount; ++v) {
            state.codes[v] = identifier(codes++);
            state.suffixes[v] = changeText(" ", state.codes[v]);
            if (isWide(v)) continue;
            for (std::uint32_t value = 0; value < (1u << stateVariables[v].width); ++value)
                state.texts[v].push_back(changeText(std::string("b").append(binary(value)).append(" "), state.codes[v]));
        }
        // What changes in each cycle, marked once: most cycles of most variables change
        // nothing, and the cycles are gone through once for all of them.
        const auto cycles = static_cast<std::size_t>(std::max<std::int64_t>(trace_.cycles, 0));
        state.changed.assign(cycles, 0);
        forEachChange(std::string_view(reinterpret_cast<const char*>(machine.pc.data()), machine.pc.size()),
                      [&](std::size_t t) { state.changed[t] |= 1u << Pc; });
        state.values[OsrCount] = 32;  // the reset state: the OSR empty
        state.values[Pc] = machine.pc.empty() ? 0 : machine.pc[0];
        auto follow = [&](int v, const std::vector<SimChange>& changes) {
            state.next[v] = changes.data();
            for (const SimChange& change : changes) {
                if (change.cycle == 0) {
                    state.values[v] = change.value;
                    ++state.next[v];
                } else if (static_cast<std::size_t>(change.cycle) < cycles) {
                    state.changed[static_cast<std::size_t>(change.cycle)] |= static_cast<std::uint16_t>(1u << v);
                }
            }
        };
        for (int reg = 0; reg < simRegisterCount; ++reg) follow(X + reg, machine.registers[static_cast<std::size_t>(reg)]);
        follow(TxLevel, machine.txLevel);
        follow(RxLevel, machine.rxLevel);
    }

    void header(Output& out) {
        ChunkedText& text = out.text;
        text.put("$comment " + std::to_string(trace_.cycles) + " cycles of the PIO state machines, simulated by Corvane; ");
        text.put(base_.frequency > 0 ? "a cycle at " + std::to_string(base_.frequency) + " Hz, the first .frequency given"
                                     : std::string("one time unit a cycle, as no .frequency is given"));
        text.put(std::string(" $end\n$timescale 1 ") + (base_.picoseconds ? "ps" : "ns") + " $end\n");
        for (const BlockWires& wires : blocks_) {
            if (wires.used == 0 && !out.withState) continue;  // nothing to show in its scope
            text.put("$scope module PIO" + std::to_string(wires.pio) + " $end\n");
            for (int gpio = 0; gpio < gpioCount; ++gpio)
                if ((wires.used >> gpio) & 1) text.put("$var wire 1 " + wires.codes[gpio] + " GP" + std::to_string(gpio) + " $end\n");
            if (out.withState)
                for (const MachineState& state : machines_)
                    if (state.machine->pio == wires.pio) scopeOf(text, state);
            text.put("$upscope $end\n");
        }
        text.put("$enddefinitions $end\n");
    }

    static void scopeOf(ChunkedText& text, const MachineState& state) {
        text.put("$scope module SM" + std::to_string(state.machine->sm) + " $end\n");
        for (int v = 0; v < stateVariableCount; ++v)
            text.put("$var reg " + std::to_string(stateVariables[v].width) + " " + state.codes[v] + " " +
                     stateVariables[v].name + " $end\n");
        text.put("$upscope $end\n");
    }

    // "#time\n", in the dumps that change in the cycle, which takes the place the cycle's
    // changes are written at.
    void stamp(Output& out, std::int64_t cycle) {
        out.at = out.text.place();
        *out.at++ = '#';
        out.at = putDecimal(out.at, static_cast<std::uint64_t>(step_ > 0 ? cycle * step_ : base_.time(cycle)));
        *out.at++ = '\n';
        out.stamped = true;
    }

    static char* change(char* at, const MachineState& state, int v) {
        if (isWide(v)) return putWide(at, state.suffixes[v], state.values[v]);
        return putText(at, state.texts[v][state.values[v]]);
    }

    void wireChanges(std::int64_t cycle) {
        const std::size_t t = static_cast<std::size_t>(cycle);
        for (const BlockWires& wires : blocks_) {
            const std::uint32_t changed = wires.changed[t];
            if (changed == 0) continue;
            for (Output& out : outputs()) {
                if (!out.stamped) stamp(out, cycle);
                for (std::uint32_t left = changed; left != 0; left &= left - 1) {
                    const int gpio = std::countr_zero(left);
                    out.at = putText(out.at, wires.texts[gpio][levelIndex((*wires.waves[gpio])[t])]);
                }
            }
        }
    }

    // The PC, which changes in most cycles of a busy machine, is written without a branch
    // on it: its text goes in and stays where it changed.
    void stateChanges(Output& out, MachineState& state, std::int64_t cycle) {
        std::uint32_t changed = state.changed[static_cast<std::size_t>(cycle)];
        if (changed == 0) return;
        if (!out.stamped) stamp(out, cycle);
        const ChangeText& pc = state.texts[Pc][state.pc[cycle]];
        std::memcpy(out.at, pc.text, sizeof pc.text);
        out.at += changed & (1u << Pc) ? pc.size : 0;
        for (changed &= ~(1u << Pc); changed != 0; changed &= changed - 1) {
            const int v = std::countr_zero(changed);
            const std::uint32_t value = (state.next[v]++)->value;
            if (value == state.values[v]) continue;
            state.values[v] = value;
            out.at = change(out.at, state, v);
        }
    }

    // The dumps being written, in order.
    struct Outputs {
        Output* const* first;
        Output* const* last;
        struct Iterator {
            Output* const* at;
            Output& operator*() const { return **at; }
            Iterator& operator++() { return ++at, *this; }
            bool operator!=(const Iterator& other) const { return at != other.at; }
        };
        Iterator begin() const { return {first}; }
        Iterator end() const { return {last}; }
    };
    Outputs outputs() const { return {outputs_, outputs_ + outputCount_}; }

    const SimTrace& trace_;
    const VcdTimeBase base_;
    // The time of a cycle in whole nanoseconds, which a cycle's time is a multiple of; 0
    // for picoseconds, which are rounded for each cycle.
    const std::int64_t step_ = base_.picoseconds ? 0 : base_.time(1);
    std::optional<Output> wires_, state_;
    Output* outputs_[2] = {};
    int outputCount_ = 0;
    std::vector<BlockWires> blocks_;
    std::vector<MachineState> machines_;
};

}  // namespace

std::int64_t VcdTimeBase::time(std::int64_t cycle) const {
    if (frequency <= 0) return cycle;
    if (!picoseconds) return cycle * (nanosecondsPerSecond / frequency);
    return (cycle * picosecondsPerSecond + frequency / 2) / frequency;
}

VcdTimeBase vcdTimeBase(const SimTrace& trace) {
    for (const SimMachineTrace& machine : trace.machines)
        if (machine.frequency > 0) return {machine.frequency, nanosecondsPerSecond % machine.frequency != 0};
    return {};
}

void writeSimulationVcds(const SimTrace& trace, const TextSink& wires, const TextSink& state) {
    VcdWriter(trace, &wires, &state).write();
}

std::string simulationVcd(const SimTrace& trace, bool withState) {
    std::string text;
    const TextSink sink = [&](std::string_view piece) { text.append(piece); };
    VcdWriter(trace, withState ? nullptr : &sink, withState ? &sink : nullptr).write();
    return text;
}

}  // namespace corvane
