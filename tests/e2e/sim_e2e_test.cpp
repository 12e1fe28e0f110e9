// End-to-end tests of the PIO simulation: small programs run by the real binary in
// PIOCHECK mode with #PIOSIM, their Corvane-sim.json compared machine by machine with
// traces worked out by hand from the PIO rules of the RP2040 (and of the RP2350, for a
// source that targets it) and the conventions of the README's "Simulating a PIO
// program". Cycle t of a trace is the state after the clock edge that ends cycle t: a
// write in cycle t shows in the wave at t, and an input read in cycle t sees what was
// written up to cycle t-1. The FIFO levels are those as the cycle ends (the TX FIFO is
// topped up as the next cycle starts, and a word pushed in cycle t is read as the next
// starts). Each case's value change dumps give the same waves, PCs, levels and final
// registers as its trace.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;

// ---- A reader for the JSON subset of the trace: objects, lists, strings without
// escapes and unsigned integers.

struct Json {
    enum class Kind { Number, Text, List, Object } kind = Kind::Number;
    std::uint64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> fields;  // in the file's order

    const Json* find(std::string_view key) const {
        for (const auto& [name, value] : fields)
            if (name == key) return &value;
        return nullptr;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The whole text as one value, or nothing when it is not of the subset.
    std::optional<Json> document() {
        std::optional<Json> value = read();
        skipSpace();
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::size_t end = text_.find('"', at_);
        if (end == std::string_view::npos) return std::nullopt;
        std::string s(text_.substr(at_, end - at_));
        at_ = end + 1;
        return s;
    }
    std::optional<Json> read() {
        skipSpace();
        if (at_ >= text_.size()) return std::nullopt;
        Json value;
        char c = text_[at_];
        if (c == '"') {
            std::optional<std::string> s = string();
            if (!s) return std::nullopt;
            value.kind = Json::Kind::Text;
            value.text = *s;
        } else if (c == '[' || c == '{') {
            const bool object = c == '{';
            value.kind = object ? Json::Kind::Object : Json::Kind::List;
            ++at_;
            if (take(object ? '}' : ']')) return value;
            do {
                std::optional<std::string> key;
                if (object && (!(key = string()) || !take(':'))) return std::nullopt;
                std::optional<Json> item = read();
                if (!item) return std::nullopt;
                if (object) value.fields.emplace_back(*key, std::move(*item));
                else value.items.push_back(std::move(*item));
            } while (take(','));
            if (!take(object ? '}' : ']')) return std::nullopt;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
                value.number = value.number * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
        } else {
            return std::nullopt;
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// ---- What a test compares for each machine.

// A word read from the RX FIFO, or one that MOV rxfifo[] put in an entry.
struct RxWord {
    std::uint64_t cycle, value;
    std::int64_t entry = -1;  // none: a word pushed into the FIFO
    bool operator==(const RxWord&) const = default;
};
void PrintTo(const RxWord& w, std::ostream* os) {
    *os << "{cycle " << w.cycle << ", 0x" << std::hex << w.value << std::dec;
    if (w.entry >= 0) *os << ", entry " << w.entry;
    *os << "}";
}

// The final registers; the defaults are the start state (the OSR empty: 32 bits out).
struct Final {
    std::uint64_t pc = 0, x = 0, y = 0, isr = 0, isr_count = 0, osr = 0, osr_count = 32;
    bool operator==(const Final&) const = default;
};
void PrintTo(const Final& f, std::ostream* os) {
    *os << std::hex << "{pc 0x" << f.pc << ", x 0x" << f.x << ", y 0x" << f.y << ", isr 0x" << f.isr << std::dec << "/"
        << f.isr_count << std::hex << ", osr 0x" << f.osr << std::dec << "/" << f.osr_count << "}";
}

// A machine's trace: pc one hexadecimal digit a cycle (the programs stay below address
// 16), state, waves and the FIFO levels one character a cycle; levels not given are 0 in
// every cycle.
struct Machine {
    std::uint64_t pio = 0, sm = 0;
    std::string pc, state;
    std::map<std::string, std::string> waves = {};
    std::vector<RxWord> rx = {};
    Final final = {};
    std::string tx = {}, rxLevel = {};
};

// Expands a per-cycle pattern: "c*k" repeats a character and "(...)*k" a group k times;
// spaces only separate, so that a pattern can follow the phases of a derivation.
std::string cycles(std::string_view pattern) {
    std::size_t at = 0;
    auto sequence = [&](auto& self) -> std::string {
        std::string out;
        while (at < pattern.size() && pattern[at] != ')') {
            std::string item;
            if (pattern[at] == ' ') {
                ++at;
                continue;
            }
            if (pattern[at] == '(') {
                ++at;
                item = self(self);
                ++at;  // ')'
            } else {
                item = std::string(1, pattern[at++]);
            }
            int times = 1;
            if (at < pattern.size() && pattern[at] == '*') {
                times = 0;
                for (++at; at < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[at])); ++at)
                    times = times * 10 + (pattern[at] - '0');
            }
            for (int i = 0; i < times; ++i) out += item;
        }
        return out;
    };
    return sequence(sequence);
}

TEST(SimPattern, ExpandsRepeatsAndGroups) {
    EXPECT_EQ(cycles("0 1*3 (2 3*2)*2 z"), "0111233233z");
    EXPECT_EQ(cycles("(a(bc)*2)*2"), "abcbcabcbc");
}

const std::vector<std::string> machineKeys{"pio",   "sm", "frequency", "pc",    "state", "tx_level",
                                           "rx_level", "waves", "rx",   "final", "timing"};
const std::vector<std::string> finalKeys{"pc", "x", "y", "isr", "isr_count", "osr", "osr_count"};

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& field : object.fields) keys.push_back(field.first);
    return keys;
}

// The machines of a trace file; a file that is not of the format fails the test.
struct Trace {
    std::uint64_t cycles = 0;
    std::vector<Machine> machines;
};
std::optional<Trace> readTrace(const std::string& text) {
    std::optional<Json> doc = JsonReader(text).document();
    if (!doc || !doc->find("cycles") || !doc->find("machines")) {
        ADD_FAILURE() << "not a trace:\n" << text;
        return std::nullopt;
    }
    Trace trace{doc->find("cycles")->number, {}};
    for (const Json& m : doc->find("machines")->items) {
        if (keysOf(m) != machineKeys || keysOf(*m.find("final")) != finalKeys) {
            ADD_FAILURE() << "keys out of order or missing in:\n" << text;
            return std::nullopt;
        }
        Machine machine;
        machine.pio = m.find("pio")->number;
        machine.sm = m.find("sm")->number;
        for (const Json& pc : m.find("pc")->items) machine.pc += pc.number < 16 ? "0123456789abcdef"[pc.number] : '?';
        machine.state = m.find("state")->text;
        for (const Json& level : m.find("tx_level")->items) machine.tx += static_cast<char>('0' + level.number);
        for (const Json& level : m.find("rx_level")->items) machine.rxLevel += static_cast<char>('0' + level.number);
        for (const auto& [gpio, wave] : m.find("waves")->fields) machine.waves[gpio] = wave.text;
        for (const Json& word : m.find("rx")->items) {
            const Json* entry = word.find("entry");
            machine.rx.push_back({word.find("cycle")->number, word.find("value")->number,
                                  entry ? static_cast<std::int64_t>(entry->number) : -1});
        }
        const Json& f = *m.find("final");
        machine.final = {f.find("pc")->number,        f.find("x")->number,   f.find("y")->number,
                         f.find("isr")->number,       f.find("isr_count")->number,
                         f.find("osr")->number,       f.find("osr_count")->number};
        trace.machines.push_back(std::move(machine));
    }
    return trace;
}

// ---- A reader for the value change dumps: each variable's changes by its scope path
// ("PIO0.GP5", "PIO0.SM1.PC"), as times and values ('0', '1', 'z' or binary digits).

struct Dump {
    std::map<std::string, std::vector<std::pair<std::uint64_t, std::string>>> changes;

    // The value in force in each of the first `count` times, or an empty list for a
    // variable the dump does not have.
    std::vector<std::string> values(const std::string& name, std::uint64_t count) const {
        const auto found = changes.find(name);
        if (found == changes.end()) return {};
        std::vector<std::string> values(count);
        std::size_t next = 0;
        std::string value = "x";
        for (std::uint64_t t = 0; t < count; ++t) {
            for (; next < found->second.size() && found->second[next].first <= t; ++next) value = found->second[next].second;
            values[t] = value;
        }
        return values;
    }
    // A narrow variable's values as one digit a cycle, as the trace's patterns give them.
    std::string digits(const std::string& name, std::uint64_t count) const {
        std::string text;
        for (const std::string& value : values(name, count)) text += "0123456789abcdef"[std::stoull(value, nullptr, 2) & 15];
        return text;
    }
    std::uint64_t last(const std::string& name, std::uint64_t count) const {
        const std::vector<std::string> all = values(name, count);
        return all.empty() ? ~0ull : std::stoull(all.back(), nullptr, 2);
    }
};

std::optional<Dump> readDump(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> scopes;
    std::map<std::string, std::string> names;  // by code
    Dump dump;
    std::uint64_t time = 0;
    for (std::string word; in >> word;) {
        if (word == "$scope") {
            std::string kind, name, end;
            in >> kind >> name >> end;
            scopes.push_back(name);
        } else if (word == "$upscope") {
            in >> word;
            scopes.pop_back();
        } else if (word == "$var") {
            std::string kind, width, code, name, end;
            in >> kind >> width >> code >> name >> end;
            std::string path;
            for (const std::string& scope : scopes) path += scope + ".";
            names[code] = path + name;
        } else if (word == "$comment" || word == "$timescale" || word == "$date" || word == "$version") {
            while (in >> word && word != "$end") {}
        } else if (word[0] == '#') {
            time = std::stoull(word.substr(1));
        } else if (word[0] == 'b') {
            std::string code;
            in >> code;
            if (!names.count(code)) return std::nullopt;
            dump.changes[names[code]].emplace_back(time, word.substr(1));
        } else if (word[0] == '0' || word[0] == '1' || word[0] == 'z') {
            if (!names.count(word.substr(1))) return std::nullopt;
            dump.changes[names[word.substr(1)]].emplace_back(time, word.substr(0, 1));
        } else if (word != "$enddefinitions" && word != "$dumpvars" && word != "$end") {
            return std::nullopt;
        }
    }
    return dump;
}

// ---- The cases.

struct Case {
    const char* name;
    std::uint64_t cycles;
    std::string source;
    std::vector<Machine> machines;
};

const Case cases[] = {
    // SET with delays and a wrap. The level written while the output is disabled shows
    // as z until set pindirs enables it.
    //   c0      pc0 set pins 1               z (level 1, output off)
    //   c1-2    pc1 set pindirs 1 [1]        e d   1 1
    //   then a period of 5 from c3, three times:
    //           pc2 set pins 0 [2]           e d d 0 0 0
    //           pc3 set pins 1 [1]           e d   1 1
    //   final: the last cycle is a delay of pc3, so the PC has wrapped to 2.
    {"SquareWaveFromSet", 18,
     lf({"#PIOSIM 18", "#PIOSTART", ".program square", ".set_base 0", ".set_count 1",
         "  set pins, 1", "  set pindirs, 1 [1]", ".wrap_target", "  set pins, 0 [2]", "  set pins, 1 [1]", ".wrap",
         "#PIOEND"}),
     {{.pc = cycles("0 11 (22233)*3"),
       .state = cycles("e ed (edded)*3"),
       .waves = {{"GPIO0", cycles("z 11 (00011)*3")}},
       .final = {.pc = 2}}}},

    // Side-set of two data bits without enable, GPIO0 the low bit, with delays: every
    // instruction sets both pins in its first cycle and they hold through the delay.
    //   c0      pc0 set pindirs 3 side 1     e      G0 1  G1 0
    //   then a period of 6 from c1, twice:
    //           pc1 nop side 2 [2]           e d d  G0 0 0 0  G1 1 1 1
    //           pc2 nop side 3               e      G0 1      G1 1
    //           pc3 nop side 0 [1]           e d    G0 0 0    G1 0 0
    //   final: wrapped to 1 after the delay of pc3.
    {"SideSetWithoutEnable", 13,
     lf({"#PIOSIM 13", "#PIOSTART", ".program side2", ".side_set 2", ".sideset_base 0", ".set_base 0",
         ".set_count 2", "  set pindirs, 3  side 1", ".wrap_target", "  nop  side 2 [2]", "  nop  side 3",
         "  nop  side 0 [1]", ".wrap", "#PIOEND"}),
     {{.pc = cycles("0 (111233)*2"),
       .state = cycles("e (eddeed)*2"),
       .waves = {{"GPIO0", cycles("1 (000100)*2")}, {"GPIO1", cycles("0 (111100)*2")}},
       .final = {.pc = 1}}}},

    // «.side_set 2 opt» is one data bit plus the enable bit in this dialect. An
    // instruction without side leaves the pin alone; side-set wins over the same
    // instruction's SET of the pin; the stalled wait drives its side-set value in its
    // first cycle. GPIO5 is only read (held low), never driven.
    //   c0      pc0 set pindirs 1 side 1     e    G0 1
    //   c1-2    pc1 nop [1]                  e d  1 1   (unchanged)
    //   c3-4    pc2 set pins 1 side 0 [1]    e d  0 0   (the side-set)
    //   c5-11   pc3 wait 1 gpio 5 side 1     s*7  1 from c5
    {"SideSetOptionalAndOnAStall", 12,
     lf({"#PIOSIM 12", "#PIOSTART", ".program sideopt", ".side_set 2 opt", ".sideset_base 0", ".set_base 0",
         ".set_count 1", "  set pindirs, 1  side 1", "  nop [1]", "  set pins, 1  side 0 [1]", "  wait 1 gpio 5  side 1",
         "#PIOEND"}),
     {{.pc = cycles("0 11 22 3*7"),
       .state = cycles("e ed ed s*7"),
       .waves = {{"GPIO0", cycles("1 11 00 1*7")}, {"GPIO5", cycles("z*12")}},
       .final = {.pc = 3}}}},

    // Side-set acts once on a stall: sm1's wait stalls for ever after driving GPIO0
    // high in c0; sm0's set pins 0 in c2 is not overridden by it afterwards although sm1
    // is the higher-numbered machine.
    //   sm0: c0-1 pc0 set pindirs 1 [1] e d; c2 pc1 set pins 0 e; c3-5 pc2 jmp done.
    //   GPIO0: 1 from c0 (sm1's side-set, sm0's direction), 0 from c2.
    {"SideSetActsOnceOnAStall", 6,
     lf({"#PIOSIM 6", "#PIOSTART", ".pio 0", ".sm 0", ".program setter", ".set_base 0", ".set_count 1",
         "  set pindirs, 1 [1]", "  set pins, 0", "done:", "  jmp done", "#PIOEND", "#PIOSTART", ".pio 0", ".sm 1",
         ".program stalled", ".origin 4", ".side_set 1 opt", ".sideset_base 0", "  wait 1 gpio 5  side 1",
         "#PIOEND"}),
     {{.sm = 0, .pc = cycles("00 1 222"), .state = cycles("ed e eee"), .waves = {{"GPIO0", cycles("11 0 000")}},
       .final = {.pc = 2}},
      {.sm = 1,
       .pc = cycles("4*6"),
       .state = cycles("s*6"),
       .waves = {{"GPIO0", cycles("11 0 000")}, {"GPIO5", cycles("z*6")}},
       .final = {.pc = 4}}}},

    // A serial byte on GPIO1, two cycles a bit: 0xA3 least significant bit first is
    // 1 1 0 0 0 1 0 1 (the OSR shifts right by default).
    //   c0      pc0 set pindirs 1            e    0
    //   c1-2    pc1 set pins 1 [1]           e d  1 1   stop/idle
    //   c3      pc2 pull                     e    OSR = 0xA3
    //   c4      pc3 set x 7                  e
    //   c5-6    pc4 set pins 0 [1]           e d  0 0   start bit
    //   c7-22   pc5 out pins 1, pc6 jmp x--  e e  per bit, x 7 down to 0; the last jmp
    //                                              falls through, x = 0xFFFFFFFF
    //   c23-24  pc1 set pins 1 [1]           e d  1 1
    //   c25-29  pc2 pull, the FIFO empty     s*5
    //   final: OSR shifted out 8 bits: 0, count 8.
    {"SerialByteFromTheTxFifo", 30,
     lf({"#PIOSIM 30", "#PIOSTART", ".program serial", ".set_base GP1", ".set_count 1", ".out_base GP1",
         ".out_count 1", ".sim_tx 0xA3", "  set pindirs, 1", ".wrap_target", "  set pins, 1 [1]", "  pull",
         "  set x, 7", "  set pins, 0 [1]", "bit:", "  out pins, 1", "  jmp x-- bit", ".wrap", "#PIOEND"}),
     {{.pc = cycles("0 11 2 3 44 (56)*8 11 2*5"),
       .state = cycles("e ed e e ed (ee)*8 ed s*5"),
       .waves = {{"GPIO1", cycles("0 11 1 1 00  11 11 00 00 00 11 00 11  11 1*5")}},
       .final = {.pc = 2, .x = 0xFFFFFFFF, .osr = 0, .osr_count = 8},
       .tx = cycles("1 11 0*27")}}},

    // The TX FIFO holds four words and is topped up as the program takes them: all five
    // words come through. Each pull / mov isr, ::osr / push takes three cycles, pushing
    // the word bit-reversed at c2 5 8 11 14; the sixth pull (c15) finds nothing and
    // stalls. mov to the ISR leaves its count 0; the last pull left OSR 5, count 0.
    // TX level: 4 words in, the pull leaves 3; c1 tops up the fifth, so 4 until the pull
    // of c3, then one fewer at each pull.
    {"TxFifoIsToppedUp", 18,
     lf({"#PIOSIM 18", "#PIOSTART", ".program echo", ".sim_tx 1 2 3 4 5", ".wrap_target", "  pull",
         "  mov isr, ::osr", "  push", ".wrap", "#PIOEND"}),
     {{.pc = cycles("(012)*5 000"),
       .state = cycles("e*15 sss"),
       .rx = {{2, 0x80000000}, {5, 0x40000000}, {8, 0xC0000000}, {11, 0x20000000}, {14, 0xA0000000}},
       .final = {.pc = 0, .osr = 5, .osr_count = 0},
       .tx = cycles("3 44 3*3 2*3 1*3 0*6"),
       .rxLevel = cycles("(001)*5 000")}}},

    // Autopull, threshold 6, shifting right, two bits an out. The first out finds the
    // OSR empty: it stalls a cycle while the OSR is filled, then shifts. 0x27 gives
    // 11 (directions), 01, 10; the out that reaches the threshold refills from 0x39 in
    // its own cycle (no stall): 01, 10, 11; then the FIFO is empty and the out stalls.
    //   c0      pc0 out pindirs 2            s    refill OSR = 0x27      G0 z G1 z
    //   c1      pc0                          e    directions 11          0    0
    //   c2      pc1 out pins 2               e    01                     1    0
    //   c3      pc1                          e    10, count 6: refill    0    1
    //   c4-6    pc1                          e    01 10 11               1 0 1  0 1 1
    //   c7-9    pc1, nothing to pull         s
    {"AutopullRightShift", 10,
     lf({"#PIOSIM 10", "#PIOSTART", ".program autopull", ".out_base 0", ".out_count 2", ".autopull 1",
         ".pull_threshold 6", ".out_shiftdir 1", ".sim_tx 0x27 0x39", "  out pindirs, 2", ".wrap_target",
         "  out pins, 2", ".wrap", "#PIOEND"}),
     {{.pc = cycles("00 1*8"),
       .state = cycles("se eeeee sss"),
       .waves = {{"GPIO0", cycles("z0 1 0 101 111")}, {"GPIO1", cycles("z0 0 1 011 111")}},
       .final = {.pc = 1, .osr = 0, .osr_count = 6},
       .tx = cycles("111 0*7")}}},

    // Autopull, threshold 8, shifting left: each out takes the OSR's top four bits
    // (GPIO3 the highest). The set cycle is no out: it fills the empty OSR.
    //   c0      pc0 set pindirs 15           e    OSR = 0xA5000000       G3..G0 0000
    //   c1      pc1 out pins 4               e    A                      1010
    //   c2      pc1                          e    5, count 8: refill     0101
    //   c3      pc1                          e    3                      0011
    //   c4      pc1                          e    C, count 8, FIFO empty 1100
    //   c5-7    pc1                          s
    {"AutopullLeftShift", 8,
     lf({"#PIOSIM 8", "#PIOSTART", ".program left", ".out_base 0", ".out_count 4", ".set_base 0", ".set_count 4",
         ".autopull 1", ".pull_threshold 8", ".out_shiftdir 0", ".sim_tx 0xA5000000 0x3C000000",
         "  set pindirs, 15", ".wrap_target", "  out pins, 4", ".wrap", "#PIOEND"}),
     {{.pc = cycles("0 1*7"),
       .state = cycles("eeeee sss"),
       .waves = {{"GPIO0", cycles("0 0110 000")},
                 {"GPIO1", cycles("0 1010 000")},
                 {"GPIO2", cycles("0 0101 111")},
                 {"GPIO3", cycles("0 1001 111")}},
       .final = {.pc = 1, .osr = 0, .osr_count = 8},
       .tx = cycles("11 0*6")}}},

    // in pins, 2 from GPIO4 (held low) and GPIO5 (held high) reads 0b10; shifting right
    // it enters at the top: 0x80000000, 0xA0000000, 0xA8000000, which the third in
    // pushes in its own cycle (threshold 6). Two cycles an in.
    //   ins at c0 c2 c4 | c6 c8 c10: pushes at c4 and c10, the ISR then empty.
    {"AutopushRightShift", 12,
     lf({"#PIOSIM 12", "#PIOSTART", ".program inright", ".in_base GP4", ".autopush 1", ".push_threshold 6",
         ".in_shiftdir 1", ".sim_in GP5 1", ".wrap_target", "  in pins, 2 [1]", ".wrap", "#PIOEND"}),
     {{.pc = cycles("0*12"),
       .state = cycles("(ed)*6"),
       .waves = {{"GPIO4", cycles("z*12")}, {"GPIO5", cycles("z*12")}},
       .rx = {{4, 0xA8000000}, {10, 0xA8000000}},
       .final = {.pc = 0},
       .rxLevel = cycles("0*4 1 0*5 1 0")}}},

    // in pins, 3 from GPIO4..6, shifting left, threshold 6. GPIO4 is driven by the
    // machine's own side-set, GPIO6 held high: an in reads the level as its cycle
    // starts, before its own side-set lands.
    //   c0      pc0 set pindirs 1            e  G4 0
    //   c1      pc1 in pins 3 side 1         e  reads 100 (G4 still 0); ISR 4   G4 1
    //   c2      pc2 in pins 3 side 0         e  reads 101; ISR 0x25, pushed   G4 0
    //   c3-6    the same twice more: pushes at c4 and c6
    //   c7      pc1                          e  ISR 4, count 3                 G4 1
    {"InReadsTheCycleStart", 8,
     lf({"#PIOSIM 8", "#PIOSTART", ".program inleft", ".side_set 1 opt", ".sideset_base GP4", ".set_base GP4",
         ".set_count 1", ".in_base GP4", ".autopush 1", ".push_threshold 6", ".in_shiftdir 0", ".sim_in GP6 1",
         "  set pindirs, 1", ".wrap_target", "  in pins, 3  side 1", "  in pins, 3  side 0", ".wrap", "#PIOEND"}),
     {{.pc = cycles("0 (12)*3 1"),
       .state = cycles("e*8"),
       .waves = {{"GPIO4", cycles("0 (10)*3 1")}, {"GPIO5", cycles("z*8")}, {"GPIO6", cycles("z*8")}},
       .rx = {{2, 0x25}, {4, 0x25}, {6, 0x25}},
       .final = {.pc = 2, .isr = 4, .isr_count = 3},
       .rxLevel = cycles("00 1 0 1 0 1 0")}}},

    // wait gpio: GPIO3 held high passes at once (then the delay); GPIO0, driven high by
    // the machine, reads its own level and passes; waiting for GPIO3 low stalls for ever.
    //   c0      pc0 set pindirs 1            e    G0 0
    //   c1-2    pc1 wait 1 gpio 3 [1]        e d
    //   c3      pc2 set pins 1               e    G0 1
    //   c4      pc3 wait 1 gpio 0            e
    //   c5-9    pc4 wait 0 gpio 3            s*5
    {"WaitGpio", 10,
     lf({"#PIOSIM 10", "#PIOSTART", ".program waits", ".set_base 0", ".set_count 1", ".sim_in GP3 1",
         "  set pindirs, 1", "  wait 1 gpio 3 [1]", "  set pins, 1", "  wait 1 gpio 0", "  wait 0 gpio 3",
         "#PIOEND"}),
     {{.pc = cycles("0 11 2 3 4*5"),
       .state = cycles("e ed e e s*5"),
       .waves = {{"GPIO0", cycles("0 00 1 1 1*5")}, {"GPIO3", cycles("z*10")}},
       .final = {.pc = 4}}}},

    // Two machines meeting through IRQ 0, flags changing at the end of a cycle.
    // sm0: irq wait 0 [1] sets the flag in its first (stalled) cycle, completes in the
    // first cycle that finds it clear, and only then counts its delay. sm1: wait 1 irq 0
    // completes in a cycle that finds it set and clears it at that cycle's end.
    //   cycle  0 1 2 3 4 5 6 7 8 9 a b c d e f
    //   sm0 pc 0 1 1 1 1 1 2 2 3 1 1 1 1 2 2 3   c1 sets; c4 finds it clear, c5 delay
    //       st e s s s e d e d e s s e d e d e   c9 sets again; c11 finds it clear
    //   sm1 pc 8 8 8 9 a b b b 9 9 9 a b b b 9   c3 finds it set (from c1), clears
    //       st e d d e e e d d s s e e e d d s   c9 misses sm0's set of c9; c10 sees it
    //   G0 high in sm0's set pins 1 [1] (c6-7, c13-14), G1 in sm1's set pins 1 (c4, c11).
    //   final: sm0 completed pc3, the .wrap, so PC 1; sm1 stalled at 9.
    {"IrqWaitMeetsWaitIrq", 16,
     lf({"#PIOSIM 16", "#PIOSTART", ".pio 0", ".sm 0", ".program first", ".set_base 0", ".set_count 1",
         "  set pindirs, 1", ".wrap_target", "  irq wait 0 [1]", "  set pins, 1 [1]", "  set pins, 0", ".wrap",
         "#PIOEND", "#PIOSTART", ".pio 0", ".sm 1", ".program second", ".origin 8", ".set_base 1", ".set_count 1",
         "  set pindirs, 1 [2]", ".wrap_target", "  wait 1 irq 0", "  set pins, 1", "  set pins, 0 [2]", ".wrap",
         "#PIOEND"}),
     {{.sm = 0,
       .pc = cycles("0111112231111223"),
       .state = cycles("esss ed ed e ss ed ed e"),
       .waves = {{"GPIO0", cycles("000000 11 00000 11 0")}},
       .final = {.pc = 1}},
      {.sm = 1,
       .pc = cycles("8889abbb999abbb9"),
       .state = cycles("eddeeeddsseeedds"),
       .waves = {{"GPIO1", cycles("0000 1 000000 1 0000")}},
       .final = {.pc = 9}}}},

    // A flag set by one machine in the cycle another clears it stays set. sm0 sets
    // IRQ 1 every cycle; sm1's wait 1 irq 1 misses it in c0 (set at c0's end), then
    // finds it set in every cycle although it clears it each time.
    {"IrqSetWinsOverClear", 6,
     lf({"#PIOSIM 6", "#PIOSTART", ".pio 0", ".sm 0", ".program setter", ".wrap_target", "  irq set 1", ".wrap",
         "#PIOEND", "#PIOSTART", ".pio 0", ".sm 1", ".program waiter", ".origin 4", ".wrap_target",
         "  wait 1 irq 1", ".wrap", "#PIOEND"}),
     {{.sm = 0, .pc = cycles("0*6"), .state = cycles("e*6"), .final = {.pc = 0}},
      {.sm = 1, .pc = cycles("4*6"), .state = cycles("s e*5"), .final = {.pc = 4}}}},

    // Two machines write GPIO0 in the same cycle: the higher-numbered one wins. sm0
    // enables the pin and sets it high every cycle; sm1 sets it low every third cycle
    // (c0 c3 c6). Both machines' rows show the pin as the block drives it.
    {"HigherMachineWinsAPin", 9,
     lf({"#PIOSIM 9", "#PIOSTART", ".pio 0", ".sm 0", ".program high", ".set_base 0", ".set_count 1",
         "  set pindirs, 1", ".wrap_target", "  set pins, 1", ".wrap", "#PIOEND", "#PIOSTART", ".pio 0", ".sm 1",
         ".program low", ".origin 4", ".set_base 0", ".set_count 1", ".wrap_target", "  set pins, 0 [2]", ".wrap",
         "#PIOEND"}),
     {{.sm = 0, .pc = cycles("0 1*8"), .state = cycles("e*9"), .waves = {{"GPIO0", cycles("0 11 (011)*2")}},
       .final = {.pc = 1}},
      {.sm = 1, .pc = cycles("4*9"), .state = cycles("(edd)*3"), .waves = {{"GPIO0", cycles("0 11 (011)*2")}},
       .final = {.pc = 4}}}},

    // mov with invert and bit reversal; a push without autopush sends the ISR whatever
    // its count. y = 5; x = ~5 = 0xFFFFFFFA; ISR = ::5 = 0xA0000000 (pushed at c3);
    // y = ::x = 0x5FFFFFFF (x's low nibble 1010 becomes the top 0101); OSR = ~x = 5,
    // count 0 (full); in osr, 4 copies OSR's low four bits into the ISR's top, leaving
    // the OSR as it is.
    {"MovInvertAndReverse", 10,
     lf({"#PIOSIM 10", "#PIOSTART", ".program movs", "  set y, 5", "  mov x, ~y", "  mov isr, ::y", "  push",
         "  mov y, ::x", "  mov osr, ~x", "  in osr, 4", "done:", "  jmp done", "#PIOEND"}),
     {{.pc = cycles("0123456 777"),
       .state = cycles("e*10"),
       .rx = {{3, 0xA0000000}},
       .final = {.pc = 7, .x = 0xFFFFFFFA, .y = 0x5FFFFFFF, .isr = 0x50000000, .isr_count = 4, .osr = 5,
                 .osr_count = 0},
       .rxLevel = cycles("000 1 0*6")}}},

    // OUT_STICKY: sm0 asserts its latest SET again in every cycle, so when the higher sm1
    // sets GPIO0 high in c2, sm0 takes it back to low in c3.
    //   sm0: c0 pc0 set pindirs 1, c1 pc1 set pins 0, c2- pc2 jmp done (sticky 0).
    //   sm1: c0-1 pc4 nop [1], c2 pc5 set pins 1, c3- pc6 jmp idle.
    //   GPIO0: 0 (enabled in c0) 0 1 (sm1 wins c2) 0 0 0.
    {"StickySetIsAssertedAgain", 6,
     lf({"#PIOSIM 6", "#PIOSTART", ".pio 0", ".sm 0", ".program sticky", ".out_sticky 1", ".set_base 0",
         ".set_count 1", "  set pindirs, 1", "  set pins, 0", "done:", "  jmp done", "#PIOEND", "#PIOSTART",
         ".pio 0", ".sm 1", ".program once", ".origin 4", ".set_base 0", ".set_count 1", "  nop [1]",
         "  set pins, 1", "idle:", "  jmp idle", "#PIOEND"}),
     {{.sm = 0, .pc = cycles("0 1 2222"), .state = cycles("e*6"), .waves = {{"GPIO0", cycles("001000")}},
       .final = {.pc = 2}},
      {.sm = 1, .pc = cycles("44 5 666"), .state = cycles("ed eeee"), .waves = {{"GPIO0", cycles("001000")}},
       .final = {.pc = 6}}}},

    // INLINE_OUT_EN with OUT_EN_SEL 1 and OUT_STICKY on the higher sm1: out pins, 2 of
    // 0b11 writes GPIO0 = 1 (enable bit 1 set) and keeps asserting it; out of 0b01 has
    // the enable clear, writes nothing and ends the sticky write, so sm0's set pins 0 in
    // c6 holds. Without that end sm1 would keep GPIO0 high.
    //   sm1 (from 4): c0 set pindirs 1, c1 pull (0b11), c2 out (GPIO0 1), c3 pull (0b01),
    //                 c4 out (no write), c5- jmp loop at 9.
    //   sm0: c0-5 pc0 nop [5], c6 pc1 set pins 0, c7 pc2 jmp done.
    //   GPIO0: 0 0 1 1 1 1 0 0.
    {"InlineOutEnableEndsTheStickyWrite", 8,
     lf({"#PIOSIM 8", "#PIOSTART", ".pio 0", ".sm 0", ".program low", ".set_base 0", ".set_count 1",
         "  nop [5]", "  set pins, 0", "done:", "  jmp done", "#PIOEND", "#PIOSTART", ".pio 0", ".sm 1",
         ".program gated", ".origin 4", ".out_sticky 1", ".inline_out_en 1", ".out_en_sel 1", ".out_base 0",
         ".out_count 1", ".set_base 0", ".set_count 1", ".sim_tx 0b11 0b01", "  set pindirs, 1", "  pull",
         "  out pins, 2", "  pull", "  out pins, 2", "loop:", "  jmp loop", "#PIOEND"}),
     {{.sm = 0, .pc = cycles("0*6 1 2"), .state = cycles("ed*5 ee"), .waves = {{"GPIO0", cycles("00111100")}},
       .final = {.pc = 2}},
      {.sm = 1, .pc = cycles("45678 999"), .state = cycles("e*8"), .waves = {{"GPIO0", cycles("00111100")}},
       .final = {.pc = 9, .osr = 0, .osr_count = 2}, .tx = cycles("2 11 0*5")}}},

    // STATUS against the joined TX FIFO (8 deep, so all three words wait in it), JMP PIN
    // on a held input and !OSRE.
    //   c0 pc0 mov x, status: TX level 3, not below 2, so x = 0
    //   c1 pc1 pull (10), c2 pc2 pull (20): level 1
    //   c3 pc3 mov y, status: 1 below 2, so y = all ones
    //   c4 pc4 jmp pin high: GPIO7 held at 1, taken past pc5
    //   c5- pc6 jmp !osre high: the OSR was just filled (0 bits out), taken each cycle
    {"StatusJmpPinAndNotOsre", 8,
     lf({"#PIOSIM 8", "#PIOSTART", ".program status", ".fjoin_tx 1", ".status_sel 0", ".status_n 2",
         ".jmp_pin GP7", ".sim_in GP7 1", ".sim_tx 10 20 30", "  mov x, status", "  pull", "  pull",
         "  mov y, status", "  jmp pin high", "  set x, 1", "high:", "  jmp !osre high", "#PIOEND"}),
     {{.pc = cycles("01234 666"),
       .state = cycles("e*8"),
       .waves = {{"GPIO7", cycles("z*8")}},
       .final = {.pc = 6, .x = 0, .y = 0xFFFFFFFF, .osr = 20, .osr_count = 0},
       .tx = cycles("3 2 1*6")}}},

    // The conditional and non-blocking forms, and a relative IRQ on machine 2.
    //   c0 set x, 7
    //   c1 pull noblock: the TX FIFO is empty, so the OSR takes X (7), 0 bits out
    //   c2 pull ifempty: the OSR holds data, nothing happens
    //   c3 in osr, 4: ISR 0x70000000 (4 bits in)
    //   c4 push iffull: 4 bits are below the threshold of 32, nothing happens
    //   c5 push: the word read in cycle 5, the ISR empty again
    //   c6 irq 1 rel: flag (1 + 2) mod 4 = 3
    //   c7 wait 1 irq 3: set since c6, passes and clears it
    //   c8- wait 1 irq 1 rel: flag 3 again, now clear: stalls for ever
    {"ConditionalFormsAndARelativeIrq", 10,
     lf({"#PIOSIM 10", "#PIOSTART", ".sm 2", ".program forms", "  set x, 7", "  pull noblock", "  pull ifempty",
         "  in osr, 4", "  push iffull", "  push", "  irq 1 rel", "  wait 1 irq 3", "  wait 1 irq 1 rel",
         "#PIOEND"}),
     {{.sm = 2,
       .pc = cycles("01234567 88"),
       .state = cycles("e*8 ss"),
       .rx = {{5, 0x70000000}},
       .final = {.pc = 8, .x = 7, .osr = 7, .osr_count = 0},
       .rxLevel = cycles("0*5 1 0*4")}}},

    // A joined FIFO takes the other direction's room. sm0 joins RX: its TX FIFO has no
    // room, so the .sim_tx word never enters; pull noblock copies X (0), the push goes
    // into the 8-deep RX FIFO, and the blocking pull waits for ever. sm1 joins TX: its RX
    // FIFO has no room, so its push stalls for ever.
    //   sm0: c0 pc0 pull noblock, c1 pc1 push (the word 0 read in cycle 1), c2- pc2 pull s
    //   sm1: c0- pc4 push s
    {"JoinedFifosLeaveTheOtherNoRoom", 4,
     lf({"#PIOSIM 4", "#PIOSTART", ".pio 0", ".sm 0", ".program rxjoined", ".fjoin_rx 1", ".sim_tx 5",
         "  pull noblock", "  push", "  pull", "#PIOEND", "#PIOSTART", ".pio 0", ".sm 1", ".program txjoined",
         ".origin 4", ".fjoin_tx 1", "  push", "#PIOEND"}),
     {{.sm = 0, .pc = cycles("01 22"), .state = cycles("ee ss"), .rx = {{1, 0}}, .final = {.pc = 2, .osr_count = 0},
       .rxLevel = cycles("0 1 00")},
      {.sm = 1, .pc = cycles("4*4"), .state = cycles("s*4"), .final = {.pc = 4}}}},

    // Both joins: neither FIFO holds a word. The .sim_tx word never enters, pull noblock
    // copies X, push noblock loses the word, and the blocking pull waits for ever.
    //   c0 set x, 3; c1 pull noblock: OSR 3, 0 bits out; c2 push noblock; c3- pull s
    {"BothJoinsLeaveNeitherFifoRoom", 6,
     lf({"#PIOSIM 6", "#PIOSTART", ".program both", ".fjoin_tx 1", ".fjoin_rx 1", ".sim_tx 5", "  set x, 3",
         "  pull noblock", "  push noblock", "  pull", "#PIOEND"}),
     {{.pc = cycles("012 333"), .state = cycles("eee sss"), .final = {.pc = 3, .x = 3, .osr = 3, .osr_count = 0}}}},

    // Pin mappings wrap past GPIO31: SET from 30 for 3 pins is GPIO30, GPIO31, GPIO0;
    // in pins, 2 from 31 reads GPIO31 and GPIO0, driven pins reading their own levels.
    //   c0 set pindirs 7: all three enabled, low
    //   c1 set pins 5: GPIO30 1, GPIO31 0, GPIO0 1
    //   c2 in pins, 2: bits 0b10 shifted in from the left (right shift): ISR 0x80000000
    //   c3 push: the word read in cycle 3
    //   c4- jmp done
    {"MappingsWrapPastGpio31", 6,
     lf({"#PIOSIM 6", "#PIOSTART", ".program wrap31", ".set_base 30", ".set_count 3", ".in_base 31",
         "  set pindirs, 7", "  set pins, 5", "  in pins, 2", "  push", "done:", "  jmp done", "#PIOEND"}),
     {{.pc = cycles("0123 44"),
       .state = cycles("e*6"),
       .waves = {{"GPIO0", cycles("011111")}, {"GPIO30", cycles("011111")}, {"GPIO31", cycles("000000")}},
       .rx = {{3, 0x80000000}},
       .final = {.pc = 4},
       .rxLevel = cycles("000 1 00")}}},

    // out exec, 16 from 0x0005E201: first 0xE201 (set pins, 1 [2]), then 0x0005 (jmp 5).
    // The outs' own [3] is ignored; the executed instruction takes the next cycle(s),
    // shown at the out's address, and only the jump moves the PC: address 4 is skipped.
    //   c0      pc0 set pindirs 1            e      0
    //   c1      pc1 pull                     e      OSR = 0x0005E201
    //   c2      pc2 out exec 16              e      0
    //   c3-5    pc2 (set pins 1 [2])         e d d  1 1 1
    //   c6      pc3 out exec 16              e      1   OSR empty, count 32
    //   c7      pc3 (jmp 5)                  e      1
    //   c8      pc5 set pins 0               e      0
    //   c9-11   pc6 jmp done                 e
    {"OutExec", 12,
     lf({"#PIOSIM 12", "#PIOSTART", ".program exec", ".set_base 0", ".set_count 1", ".sim_tx 0x0005E201",
         "  set pindirs, 1", "  pull", "  out exec, 16 [3]", "  out exec, 16 [3]", "  set pins, 0 [7]",
         "  set pins, 0", "done:", "  jmp done", "#PIOEND"}),
     {{.pc = cycles("0 1 2 222 3 3 5 666"),
       .state = cycles("e e e edd e e e eee"),
       .waves = {{"GPIO0", cycles("0 0 0 111 1 1 0 000")}},
       .final = {.pc = 6, .osr = 0, .osr_count = 32},
       .tx = cycles("1 0*11")}}},

    // out exec, 16 with autopull at threshold 16: every out empties the OSR and refills
    // it in its cycle; the first one finds it empty and stalls. The words execute
    // set pindirs 1, set pins 1 [1], set pins 0, each in the cycle after its out and
    // shown at address 0, where the one-instruction wrap keeps the PC.
    //   c0 s refill | c1 out, c2 set pindirs (0) | c3 out, c4-5 set pins 1 [1] (1 1) |
    //   c6 out, the FIFO now empty, c7 set pins 0 (0) | c8-9 out stalls.
    {"OutExecWithAutopull", 10,
     lf({"#PIOSIM 10", "#PIOSTART", ".program autoexec", ".set_base 0", ".set_count 1", ".autopull 1",
         ".pull_threshold 16", ".sim_tx 0xE081 0xE101 0xE000", ".wrap_target", "  out exec, 16", ".wrap",
         "#PIOEND"}),
     {{.pc = cycles("0*10"),
       .state = cycles("s ee eed ee ss"),
       .waves = {{"GPIO0", cycles("z z0 011 10 00")}},
       .final = {.pc = 0, .osr = 0, .osr_count = 16},
       .tx = cycles("2 11 0*7")}}},
};

// The RP2350's PIO, in sources with #PASMCFG rp2350. Its IRQ indices name a flag of this
// block, of the previous or of the next block, the three blocks in a ring.
const Case rp2350Cases[] = {
    // irq prev of block 0 reaches block 2, and irq next of block 2 reaches block 0. The
    // irq wait completes once block 2 has cleared the flag it set there.
    //   c0  b0 pc0 irq prev wait 1: block 2's flag 1, s b2 pc0 wait 1 irq 1 s
    //   c1  b0 pc0 s                                    b2 pc0 e, clears its flag 1
    //   c2  b0 pc0 e                                    b2 pc1 irq next set 2: block 0's flag 2
    //   c3  b0 pc1 wait 1 irq 2 e                       b2 pc2 jmp done
    //   c4  b0 pc2 set x, 1; c5 pc3 jmp done
    {"IrqPrevAndNextWrapAroundTheBlocks", 6,
     lf({"#PASMCFG rp2350", "#PIOSIM 6", "#PIOSTART", ".pio 0", ".program first", "  irq prev wait 1",
         "  wait 1 irq 2", "  set x, 1", "done:", "  jmp done", "#PIOEND", "#PIOSTART", ".pio 2", ".program second",
         "  wait 1 irq 1", "  irq next set 2", "done:", "  jmp done", "#PIOEND"}),
     {{.pio = 0, .pc = cycles("000 1 2 3"), .state = cycles("sse e ee"), .final = {.pc = 3, .x = 1}},
      {.pio = 2, .pc = cycles("0 0 1 222"), .state = cycles("s eeeee"), .final = {.pc = 2}}}},

    // Block 0 sets block 1's flag 1 in c0 and c1 (irq next set 1); block 2 clears it in
    // every cycle (irq prev clear 1). The set wins: block 1's wait finds the flag in c1 and
    // c2 (its own clears lose too), then block 2's clear alone takes it from c2's end.
    {"SetWinsOverAClearFromAnotherBlock", 6,
     lf({"#PASMCFG rp2350", "#PIOSIM 6", "#PIOSTART", ".pio 0", ".program setter", "  irq next set 1",
         "  irq next set 1", "done:", "  jmp done", "#PIOEND", "#PIOSTART", ".pio 1", ".program waiter",
         ".wrap_target", "  wait 1 irq 1", ".wrap", "#PIOEND", "#PIOSTART", ".pio 2", ".program clearer",
         ".wrap_target", "  irq prev clear 1", ".wrap", "#PIOEND"}),
     {{.pio = 0, .pc = cycles("0 1 2*4"), .state = cycles("e*6"), .final = {.pc = 2}},
      {.pio = 1, .pc = cycles("0*6"), .state = cycles("s ee sss"), .final = {.pc = 0}},
      {.pio = 2, .pc = cycles("0*6"), .state = cycles("e*6"), .final = {.pc = 0}}}},

    // wait irq prev and next between blocks 0 and 1. Block 1's wait 1 irq prev 1 clears
    // block 0's flag 1, so block 0's own wait 0 irq 1 passes afterwards.
    //   c0  b0 pc0 irq set 1                            b1 pc0 irq set 2
    //   c1  b0 pc1 wait 0 irq next 2: set, s            b1 pc1 wait 1 irq prev 1: e, clears it
    //   c2  b0 pc1 s                                    b1 pc2 irq clear 2
    //   c3  b0 pc1 e                                    b1 pc3 jmp done
    //   c4  b0 pc2 wait 0 irq 1: clear since c1, e; c5 pc3 jmp done
    {"WaitIrqPrevAndNext", 6,
     lf({"#PASMCFG rp2350", "#PIOSIM 6", "#PIOSTART", ".pio 0", ".program first", "  irq set 1",
         "  wait 0 irq next 2", "  wait 0 irq 1", "done:", "  jmp done", "#PIOEND", "#PIOSTART", ".pio 1",
         ".program second", "  irq set 2", "  wait 1 irq prev 1", "  irq clear 2", "done:", "  jmp done",
         "#PIOEND"}),
     {{.pio = 0, .pc = cycles("0 111 2 3"), .state = cycles("e ss e ee"), .final = {.pc = 3}},
      {.pio = 1, .pc = cycles("0 1 2 333"), .state = cycles("e*6"), .final = {.pc = 3}}}},

    // wait jmppin + N waits for GPIO (JMP_PIN + N) mod 32: from JMP_PIN 30, + 2 is GPIO0
    // (held high), + 0 GPIO30 (held low) and + 3 GPIO1, which sm1 drives low from c0 and
    // high from c4.
    //   sm0: c0 pc0 wait 1 jmppin + 2 e, c1 pc1 wait 0 jmppin e, c2-4 pc2 wait 1 jmppin + 3
    //        s, c5 e (sees c4's level), c6- pc3 jmp done
    //   sm1: c0-3 pc8 set pindirs 1 [3], c4 pc9 set pins 1, c5- pc10 jmp idle
    {"WaitJmpPinWithAnOffset", 8,
     lf({"#PASMCFG rp2350", "#PIOSIM 8", "#PIOSTART", ".pio 0", ".sm 0", ".program waits", ".jmp_pin 30",
         ".sim_in GP0 1", "  wait 1 jmppin + 2", "  wait 0 jmppin", "  wait 1 jmppin + 3", "done:", "  jmp done",
         "#PIOEND", "#PIOSTART", ".pio 0", ".sm 1", ".program drive", ".origin 8", ".set_base 1", ".set_count 1",
         "  set pindirs, 1 [3]", "  set pins, 1", "idle:", "  jmp idle", "#PIOEND"}),
     {{.sm = 0,
       .pc = cycles("0 1 2222 33"),
       .state = cycles("e e sss e ee"),
       .waves = {{"GPIO0", cycles("z*8")}, {"GPIO1", cycles("0000 1111")}, {"GPIO30", cycles("z*8")}},
       .final = {.pc = 3}},
      {.sm = 1,
       .pc = cycles("8888 9 aaa"),
       .state = cycles("eddd e eee"),
       .waves = {{"GPIO1", cycles("0000 1111")}},
       .final = {.pc = 10}}}},

    // mov pindirs writes the pin directions through the OUT mapping (GPIO2 and GPIO3).
    //   c0 set pins, 2: GPIO3's level 1, both outputs off
    //   c1 set x, 1
    //   c2 mov pindirs, x: GPIO2 on (low), GPIO3 off
    //   c3 mov pindirs, ~null: both on
    //   c4 pull: OSR = 0x40000000
    //   c5 mov pindirs, ::osr: bit 30 reversed is bit 1: GPIO3 on, GPIO2 off
    //   c6- jmp done
    {"MovPindirs", 8,
     lf({"#PASMCFG rp2350", "#PIOSIM 8", "#PIOSTART", ".program dirs", ".out_base 2", ".out_count 2", ".set_base 2",
         ".set_count 2", ".sim_tx 0x40000000", "  set pins, 2", "  set x, 1", "  mov pindirs, x",
         "  mov pindirs, ~null", "  pull", "  mov pindirs, ::osr", "done:", "  jmp done", "#PIOEND"}),
     {{.pc = cycles("012345 66"),
       .state = cycles("e*8"),
       .waves = {{"GPIO2", cycles("zz 000 zzz")}, {"GPIO3", cycles("zzz 11111")}},
       .final = {.pc = 6, .x = 1, .osr = 0x40000000, .osr_count = 0},
       .tx = cycles("1*4 0*4")}}},

    // .in 2: of the IN pins from GPIO4 only GPIO4 and GPIO5 read their level (all three
    // held high); GPIO6 reads 0.
    //   c0   in pins, 4: 0b0011, shifted in from the left: ISR 0x30000000
    //   c1   mov x, pins: 3
    //   c2-4 wait 1 pin 2: GPIO6 reads 0, stalls
    {"InCountMasksThePins", 5,
     lf({"#PASMCFG rp2350", "#PIOSIM 5", "#PIOSTART", ".program masked", ".in_base GP4", ".in 2", ".sim_in GP4 1",
         ".sim_in GP5 1", ".sim_in GP6 1", "  in pins, 4", "  mov x, pins", "  wait 1 pin 2", "#PIOEND"}),
     {{.pc = cycles("0 1 222"),
       .state = cycles("e e sss"),
       .waves = {{"GPIO4", cycles("z*5")}, {"GPIO5", cycles("z*5")}},
       .final = {.pc = 2, .x = 3, .isr = 0x30000000, .isr_count = 4}}}},

    // .fifo txput: mov rxfifo[], isr writes the entry that Y's low bits or the index
    // names, for the processor side to read; the ISR keeps its bits.
    //   c0 set y, 6; c1 set x, 5; c2 in x, 32: ISR 5
    //   c3 mov rxfifo[y], isr: entry 2 = 5
    //   c4 in y, 4: ISR 0x60000000 (still 32 bits in)
    //   c5 mov rxfifo[1], isr: entry 1 = 0x60000000
    //   c6 jmp done
    {"PutWritesTheRxFifoEntries", 7,
     lf({"#PASMCFG rp2350", "#PIOSIM 7", "#PIOSTART", ".program put", ".fifo txput", "  set y, 6", "  set x, 5",
         "  in x, 32", "  mov rxfifo[y], isr", "  in y, 4", "  mov rxfifo[1], isr", "done:", "  jmp done",
         "#PIOEND"}),
     {{.pc = cycles("0123456"),
       .state = cycles("e*7"),
       .rx = {{3, 5, 2}, {5, 0x60000000, 1}},
       .final = {.pc = 6, .x = 5, .y = 6, .isr = 0x60000000, .isr_count = 32}}}},

    // .fifo txget: mov osr, rxfifo[] reads the entries that .sim_rxfifo preloads, as often
    // as it likes, and fills the OSR.
    //   c0 mov osr, rxfifo[3]: OSR 0x44, 0 bits out
    //   c1 out x, 8: x 0x44
    //   c2 set y, 1
    //   c3 mov osr, rxfifo[y]: 0x22
    //   c4 mov osr, rxfifo[3]: 0x44 again
    //   c5 jmp done
    {"GetReadsThePreloadedEntries", 6,
     lf({"#PASMCFG rp2350", "#PIOSIM 6", "#PIOSTART", ".program get", ".fifo txget", ".sim_rxfifo 1 0x22",
         ".sim_rxfifo 3 0x44", "  mov osr, rxfifo[3]", "  out x, 8", "  set y, 1", "  mov osr, rxfifo[y]",
         "  mov osr, rxfifo[3]", "done:", "  jmp done", "#PIOEND"}),
     {{.pc = cycles("012345"),
       .state = cycles("e*6"),
       .final = {.pc = 5, .x = 0x44, .y = 1, .osr = 0x44, .osr_count = 0}}}},

    // MOV from STATUS of an IRQ flag, each machine reading another's: block 0 the flag 7
    // of the previous block (2), block 1 its own flag 4, block 2 the flag 5 of the next
    // block (0). Each reads it in c0, sets its own flag in c1 and reads again in c2.
    //   x = 0 (no flag set yet), y = all ones
    {"StatusOfAnIrqFlag", 4,
     lf({"#PASMCFG rp2350", "#PIOSIM 4", "#PIOSTART", ".pio 0", ".program prev", ".mov_status irq prev set 7",
         "  mov x, status", "  irq set 5", "  mov y, status", "done:", "  jmp done", "#PIOEND", "#PIOSTART",
         ".pio 1", ".program own", ".mov_status irq set 4", "  mov x, status", "  irq set 4", "  mov y, status",
         "done:", "  jmp done", "#PIOEND", "#PIOSTART", ".pio 2", ".program next", ".mov_status irq next set 5",
         "  mov x, status", "  irq set 7", "  mov y, status", "done:", "  jmp done", "#PIOEND"}),
     {{.pio = 0, .pc = cycles("0123"), .state = cycles("e*4"), .final = {.pc = 3, .y = 0xFFFFFFFF}},
      {.pio = 1, .pc = cycles("0123"), .state = cycles("e*4"), .final = {.pc = 3, .y = 0xFFFFFFFF}},
      {.pio = 2, .pc = cycles("0123"), .state = cycles("e*4"), .final = {.pc = 3, .y = 0xFFFFFFFF}}}},

    // The RP2040 reads the version 1 words as it always has: 0xA061 moves X to no
    // destination (GPIO0, the OUT pin, stays undriven), WAIT source 3 completes, bit 4 of
    // a PUSH or PULL means nothing, and IRQ index bit 3 names no other block.
    //   c0 set x, 7; c1 0xA061; c2 0x20E3
    //   c3 0x8010 push noblock: the empty ISR read in cycle 3
    //   c4 0x8090 pull noblock: the TX FIFO is empty, OSR = X
    //   c5 0xC009 irq set 1; c6 wait 1 irq 1 passes; c7 jmp done
    {"Rp2040ReadsVersionOneWordsAsBefore", 8,
     lf({"#PIOSIM 8", "#PIOSTART", ".program old", ".out_base 0", ".out_count 1", "  set x, 7", "  .word 0xA061",
         "  .word 0x20E3", "  .word 0x8010", "  .word 0x8090", "  .word 0xC009", "  wait 1 irq 1", "done:",
         "  jmp done", "#PIOEND"}),
     {{.pc = cycles("01234567"),
       .state = cycles("e*8"),
       .rx = {{3, 0}},
       .final = {.pc = 7, .x = 7, .osr = 7, .osr_count = 0},
       .rxLevel = cycles("000 1 0000")}}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SimCase : public ::testing::TestWithParam<Case> {
protected:
    void expectTheDumpsAgree(const Trace& trace);
    Sandbox box;
};

TEST_P(SimCase, TraceMatchesTheDerivation) {
    const Case& c = GetParam();
    RunResult result = box.runSource(c.source, "PIOCHECK");
    const std::string listing = readBytes(box.host / "DATA" / "PasmErrors.txt");
    ASSERT_EQ(result.status, 0) << result.err << listing;
    std::optional<Trace> trace = readTrace(readBytes(box.host / "DATA" / "Corvane-sim.json"));
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->cycles, c.cycles);
    ASSERT_EQ(trace->machines.size(), c.machines.size());
    for (std::size_t i = 0; i < c.machines.size(); ++i) {
        const Machine &want = c.machines[i], &got = trace->machines[i];
        SCOPED_TRACE("machine " + std::to_string(want.pio) + "," + std::to_string(want.sm));
        EXPECT_EQ(got.pio, want.pio);
        EXPECT_EQ(got.sm, want.sm);
        EXPECT_EQ(got.pc, want.pc);
        EXPECT_EQ(got.state, want.state);
        EXPECT_EQ(got.waves, want.waves);
        EXPECT_EQ(got.rx, want.rx);
        EXPECT_EQ(got.final, want.final);
        const std::string zeros(c.cycles, '0');
        EXPECT_EQ(got.tx, want.tx.empty() ? zeros : want.tx);
        EXPECT_EQ(got.rxLevel, want.rxLevel.empty() ? zeros : want.rxLevel);
        // A pattern of the wrong length would hide a shifted cycle behind a second failure.
        EXPECT_EQ(want.pc.size(), c.cycles);
        EXPECT_EQ(want.state.size(), c.cycles);
        for (const auto& [gpio, wave] : want.waves) EXPECT_EQ(wave.size(), c.cycles) << gpio;
        for (const std::string& levels : {want.tx, want.rxLevel}) {
            if (!levels.empty()) {
                EXPECT_EQ(levels.size(), c.cycles);
            }
        }
    }
    expectTheDumpsAgree(*trace);
    if (HasFailure()) ADD_FAILURE() << listing;
}

// The dumps hold what the trace holds: without a .frequency a time unit is a cycle.
void SimCase::expectTheDumpsAgree(const Trace& trace) {
    const std::optional<Dump> wires = readDump(readBytes(box.host / "DATA" / "Corvane-sim.vcd"));
    const std::optional<Dump> state = readDump(readBytes(box.host / "DATA" / "Corvane-sim-state.vcd"));
    ASSERT_TRUE(wires && state);
    for (const Machine& machine : trace.machines) {
        const std::string block = "PIO" + std::to_string(machine.pio) + ".";
        const std::string sm = block + "SM" + std::to_string(machine.sm) + ".";
        SCOPED_TRACE(sm);
        for (const auto& [gpio, wave] : machine.waves)
            for (const Dump* dump : {&*wires, &*state}) {
                std::string levels;
                for (const std::string& value : dump->values(block + "GP" + gpio.substr(4), trace.cycles)) levels += value;
                EXPECT_EQ(levels, wave) << gpio;
            }
        EXPECT_EQ(state->digits(sm + "PC", trace.cycles), machine.pc);
        EXPECT_EQ(state->digits(sm + "TX_level", trace.cycles), machine.tx);
        EXPECT_EQ(state->digits(sm + "RX_level", trace.cycles), machine.rxLevel);
        const Final& f = machine.final;
        EXPECT_EQ((Final{f.pc, state->last(sm + "X", trace.cycles), state->last(sm + "Y", trace.cycles),
                         state->last(sm + "ISR", trace.cycles), state->last(sm + "ISR_count", trace.cycles),
                         state->last(sm + "OSR", trace.cycles), state->last(sm + "OSR_count", trace.cycles)}),
                  f);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SimCase, ::testing::ValuesIn(cases), caseName);
INSTANTIATE_TEST_SUITE_P(Rp2350Programs, SimCase, ::testing::ValuesIn(rp2350Cases), caseName);

// The example's two dumps, which the reader tests also give to sigrok and GTKWave.
TEST(SimDumps, TheSimulationExampleWritesBothDumps) {
    const fs::path sourceDir = CORVANE_SOURCE_DIR;
    Sandbox box;
    writeBytes(box.src / "pio_uart_sim.bas", readBytes(sourceDir / "examples/pio_uart_sim.bas"));
    RunResult check = box.run("pio_uart_sim.bas", "PIOCHECK");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(readBytes(box.host / "DATA" / "Corvane-sim.vcd"), readBytes(sourceDir / "tests/e2e/golden/pio_uart_sim.vcd"));
    EXPECT_EQ(readBytes(box.host / "DATA" / "Corvane-sim-state.vcd"),
              readBytes(sourceDir / "tests/e2e/golden/pio_uart_sim_state.vcd"));
}

// A value outside 1 to 100,000 is a PIO error; no value gives 100 cycles and the top
// of the range is accepted.
TEST(SimDirective, CycleCountIsChecked) {
    const std::string program = lf({"#PIOSTART", ".program p", ".wrap_target", "  nop", ".wrap", "#PIOEND"});
    for (const char* bad : {"0", "100001", "abc"}) {
        Sandbox box;
        RunResult result = box.runSource("#PIOSIM " + std::string(bad) + "\n" + program, "PIOCHECK");
        EXPECT_EQ(result.status, 2) << bad;
        EXPECT_NE(readBytes(box.host / "DATA" / "PasmErrors.txt").find("#PIOSIM Invalid Value"), std::string::npos)
            << bad;
    }
    for (auto [line, count] : {std::pair{"#PIOSIM", 100}, std::pair{"#PIOSIM 100000", 100000}}) {
        Sandbox box;
        RunResult result = box.runSource(std::string(line) + "\n" + program, "PIOCHECK");
        EXPECT_EQ(result.status, 0) << line << result.err;
        std::optional<Trace> trace = readTrace(readBytes(box.host / "DATA" / "Corvane-sim.json"));
        ASSERT_TRUE(trace) << line;
        EXPECT_EQ(trace->cycles, static_cast<std::uint64_t>(count)) << line;
        ASSERT_EQ(trace->machines.size(), 1u) << line;
        EXPECT_EQ(trace->machines[0].pc, std::string(count, '0')) << line;
    }
}

// The stimuli alone simulate nothing, and other modes ignore #PIOSIM.
TEST(SimDirective, NoTraceWithoutASimulation) {
    const std::string block = lf({"#PIOSTART", ".program p", ".sim_in GP5 1", ".sim_tx 1 2 3", "  pull", "#PIOEND"});
    struct Run {
        std::string source;
        const char* mode;
    };
    for (const Run& run : {Run{block, "PIOCHECK"}, Run{"#PIOSIM 10\n" + block, "Halyard"}}) {
        Sandbox box;
        RunResult result = box.runSource(run.source, run.mode);
        EXPECT_EQ(result.status, 0) << run.mode << result.err;
        EXPECT_FALSE(fs::exists(box.host / "DATA" / "Corvane-sim.json")) << run.mode;
        EXPECT_EQ(readBytes(box.host / "DATA" / "PasmErrors.txt").find("ERROR"), std::string::npos) << run.mode;
    }
}

}  // namespace
