// The hot paths of a run, in memory against the recording platform: reading and
// splitting the source into lines, the output writer in each mode, the fifty #REPLACE
// rules over a whole output, assembling a PIO line, a whole run without a process or a
// disk, and the simulation of eight state machines with each of the outputs made from it
// (its timing, the report text, the JSON trace, the SVG picture and the two value change
// dumps, made in one pass) and all of them together, and simulate() then all the outputs
// in each iteration, timed apart. bench/run builds and runs it:
// build-bench/bench/corvane_hot_paths_bench.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "backends/recording/recording.h"
#include "core/text.h"
#include "driver/reading.h"
#include "driver/run_once.h"
#include "driver/sim_picture.h"
#include "pio/directives.h"
#include "pio/pass1.h"
#include "pio/sim.h"
#include "pio/sim_report.h"
#include "pio/sim_timing.h"
#include "pio/sim_vcd.h"
#include "preproc/line_loop.h"
#include "preproc/replace.h"
#include "preproc/run.h"
#include "preproc/writer.h"

namespace corvane {
namespace {

// Fifty names that #REPLACE gives values, as in the benchmark programs of bench/.
std::vector<ReplaceRule> fiftyRules() {
    std::vector<ReplaceRule> rules = {
        {"LEDPIN", "GP25"}, {"MAXCOUNT", "100"}, {"LIMIT", "45"},   {"BASEADDR", "&H1000"}, {"OFFSET", "4"},
        {"SCALE", "3"},     {"BUFSIZE", "256"},  {"BAUD", "115200"}, {"TXPIN", "GP0"},      {"RXPIN", "GP1"},
    };
    for (int n = 0; rules.size() < 50; ++n) rules.push_back({"CONST" + std::to_string(n), std::to_string(7 * n)});
    return rules;
}

// Ten kinds of line, each ending in CR LF: code with strings and trailing comments,
// comment lines, an indented comment and an empty line, using the rules' names.
std::string programLine(std::size_t n) {
    static const std::vector<ReplaceRule> rules = fiftyRules();
    const std::string rule = rules[n % rules.size()].from, v = "x" + std::to_string(n % 17);
    switch (n % 10) {
        case 0: return "  " + v + " = (" + rule + " + " + std::to_string(n % 1000) + ") * 2\r\n";
        case 1: return "  PRINT \"Value " + std::to_string(n) + ": \"; " + v + ", " + rule + "\r\n";
        case 2: return "' read sensor " + std::to_string(n % 97) + " and scale the reading by the factor\r\n";
        case 3: return "  IF " + v + " > " + rule + " THEN GOSUB Alarm   ' check the limit\r\n";
        case 4: return "\r\n";
        case 5: return "  PIN(" + rule + ") = " + v + " MOD 2 ' toggle the pin\r\n";
        case 6: return "  ' step " + std::to_string(n % 13) + ": wait for the value to settle\r\n";
        case 7: return "  s$ = \"item \" + STR$(" + std::to_string(n) + ") + \" of \" + STR$(" + rule + ")\r\n";
        case 8: return "  total = total + samples%(" + v + " MOD " + rule + ") ' running sum\r\n";
        default: return "  PAUSE " + rule + "\r\n";
    }
}

std::string program(std::size_t lines) {
    std::string text;
    for (std::size_t n = 0; n < lines; ++n) text += programLine(n);
    return text;
}

constexpr std::size_t programLines = 20000;

void setBytesProcessed(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// openSource and the lines of the whole program: the reading loop without the directive
// sequence.
void readingLines(benchmark::State& state) {
    RecordingPlatform recording;
    const std::string text = program(programLines);
    recording.files.addFile("/src/prog.bas", text);
    Run run(recording.platform);
    run.state.sourcePath = "/src/prog.bas";
    for (auto _ : state) {
        openSource(run);
        ReadingState& reading = run.reading;
        while (nextLine(reading.sourceText, reading.sourcePos, run.lineText)) benchmark::DoNotOptimize(run.lineText);
    }
    setBytesProcessed(state, text.size());
}

enum WriterMode { Halyard, Tiller, TillerKeepingComments };

// Every line of the program through flushLineText and writeOutputLine; in Tiller mode
// with its line map, one append per entry to an in-memory file.
void outputWriter(benchmark::State& state) {
    RecordingPlatform recording;
    recording.files.addFolder("/data");
    const std::string text = program(programLines);
    Run run(recording.platform);
    const auto mode = static_cast<WriterMode>(state.range(0));
    run.state.tillerMode = mode != Halyard;
    run.directives.keepComments = mode == TillerKeepingComments;
    if (run.state.tillerMode) run.files.lineMap.file = recording.files.createFile("/data/lineno.txt").file;
    for (auto _ : state) {
        run.state.outputText.clear();
        clearLineMap(run.files.lineMap);
        for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
            end = text.find("\r\n", start);
            run.lineText.assign(text, start, end + 2 - start);
            flushLineText(run);
        }
        benchmark::DoNotOptimize(run.state.outputText);
    }
    setBytesProcessed(state, text.size());
}

// The fifty rules over the output of the program: rules that cannot meet, made in one
// scan; then the same words with replacements that bring the next rule's word back, so
// that every rule goes alone.
void replaceRules(benchmark::State& state) {
    RecordingPlatform recording;
    Run run(recording.platform);
    const std::string text = program(programLines);
    std::vector<ReplaceRule> rules = fiftyRules();
    if (state.range(0) == 1)
        for (std::size_t i = 0; i + 1 < rules.size(); ++i) rules[i].to = rules[i + 1].from + "_";
    run.replace.rules = rules;
    for (auto _ : state) {
        run.state.outputText = text;
        applyReplaceRules(run);
        benchmark::DoNotOptimize(run.state.outputText);
    }
    setBytesProcessed(state, text.size());
}

// One PIO line through the line assembler in the second reading, after pass 1 has seen
// the block it belongs to.
void assemblingPioLine(benchmark::State& state) {
    const std::vector<std::string> block = {
        ".pio 0", ".sm 1", ".program square", ".side_set 2", ".sideset_base 16", "start:",
        "    set x, 7      side 1     ' count 8 periods", "loop:", "    jmp x-- loop  side 1 [3]",
        "    out pins, 2   side 0", "    jmp start     side 0", ".wrap"};
    RecordingPlatform recording;
    Run run(recording.platform);
    PioContext context = pioContext(run);
    for (const std::string& line : block) pass1Line(context, line);
    run.reading.inSecondPass = true;
    for (std::size_t i = 0; i < 6; ++i) assemblePioLine(context, block[i]);
    const std::string& line = block[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        run.pio.nextAddress[run.pio.pio] = 1;
        benchmark::DoNotOptimize(assemblePioLine(context, line));
    }
    state.SetLabel(line);
}

// A whole run of the program in Halyard mode, with the fifty rules and a PIO block (so
// the source is read twice), against the recording platform: no process is started and
// no disk is used.
void wholeRunInMemory(benchmark::State& state) {
    RecordingPlatform recording;
    recording.files.addFile("/host/portable.inf", "");
    recording.files.addFolder("/host/DATA");
    recording.files.addFile("/host/Halyard", std::string(120, '#'));
    std::string source = "'target COM3\r\n";
    for (const ReplaceRule& rule : fiftyRules()) source += "#REPLACE " + rule.from + " " + rule.to + "\r\n";
    source += "#PIOSTART\r\n.pio 0\r\n.sm 0\r\n.wrap_target\r\n    set pins, 1 [31]\r\n.wrap\r\n#PIOEND\r\n";
    source += program(programLines);
    recording.files.addFile("/src/prog.bas", source);
    for (auto _ : state) benchmark::DoNotOptimize(runOnce(recording.platform, {"/src/prog.bas", "/host/", "Halyard"}));
    setBytesProcessed(state, source.size());
}

// The eight machines of bench/generate.py's sim.bas, as its PIO PROGRAM LINE and PIO INIT
// MACHINE commands load them (machine, PINCTRL, EXECCTRL, SHIFTCTRL, origin, frequency,
// and the 800 .sim_tx words of shift_out): none of them stalls in 100,000 cycles.
SimSetup eightMachines() {
    SimSetup setup;
    setup.cycles = mostSimCycles;
    SimBlockSetup pio0;
    pio0.pio = 0;
    const std::uint16_t words0[] = {
        0xE081, 0xE701, 0xE725, 0x0743, 0xE700, 0xE725, 0x0746,  // blink: SET and X loops on GPIO0
        0xE081, 0xF027, 0x1349, 0xE027, 0x034B, 0x0008,          // square: side-set on GPIO1
        0xE083, 0x6702,                                          // shift_out: out pins, 2 [7], autopull
        0xE081, 0x5704, 0x4764};                                 // sample: in pins, 4 and in null, 4, autopush
    std::copy(std::begin(words0), std::end(words0), pio0.memory.begin());
    std::vector<std::uint32_t> txWords;
    for (std::uint32_t k = 0; k < 800; ++k) txWords.push_back(k * 2654435761U + 0x5A5A5A5AU);
    pio0.machines = {{0, 0x04000000, 0x00006080, 0x000C0000, 0x0, 1000000, {}},
                     {1, 0x24000420, 0x0001F000, 0x000C0000, 0x7, 1000000, {}},
                     {2, 0x08200042, 0x0000E700, 0x000E0000, 0xD, 1000000, txWords},
                     {3, 0x24001080, 0x00011800, 0x000D0000, 0xF, 1000000, {}}};
    SimBlockSetup pio1;
    pio1.pio = 1;
    const std::uint16_t words1[] = {
        0xE081, 0xA529, 0xA901,                          // toggle: mov x, ~x and mov pins, x on GPIO8
        0xF083, 0xF423, 0x0345, 0xF823, 0x0347, 0xBF42,  // two_sides: optional side-set on GPIO9 and 10
        0xE081, 0xE02A, 0x8080, 0x6301, 0x6301, 0x6301, 0x6301,  // pattern: pull noblock from X, four outs
        0xE081, 0x5F30, 0x0F53, 0x8F20};                 // count: in x, 16, jmp x--, push block
    std::copy(std::begin(words1), std::end(words1), pio1.memory.begin());
    pio1.machines = {{0, 0x04100108, 0x00002080, 0x000C0000, 0x0, 1000000, {}},
                     {1, 0x68002520, 0x40008200, 0x000C0000, 0x3, 1000000, {}},
                     {2, 0x0410016B, 0x0000F580, 0x000C0000, 0x9, 1000000, {}},
                     {3, 0x24003180, 0x00013880, 0x000C0000, 0x10, 1000000, {}}};
    setup.blocks = {pio0, pio1};
    return setup;
}

// simulate() alone: eight machines, 100,000 cycles.
void simulatingEightMachines(benchmark::State& state) {
    const SimSetup setup = eightMachines();
    for (auto _ : state) benchmark::DoNotOptimize(simulate(setup));
    state.counters["machine_cycles_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * 8 * mostSimCycles), benchmark::Counter::kIsRate);
}

enum SimOutput { Timing, ReportText, JsonTrace, SvgPicture, ValueChangeDumps, AllOutputs };
constexpr const char* simOutputNames[] = {"timing",      "report text", "JSON trace",
                                          "SVG picture", "both VCDs",   "all outputs"};
constexpr const char* simOutputCounters[] = {"timing_ms", "report_ms", "json_ms", "svg_ms", "vcds_ms"};

// Makes one output (or all of them, the timing first) of the trace, as a PIOCHECK run
// does, into pieces that are only counted: the bytes it made.
std::size_t makeOutput(SimOutput output, SimTrace& trace) {
    std::size_t bytes = 0;
    const auto count = [&](std::string_view piece) {
        bytes += piece.size();
        benchmark::DoNotOptimize(piece.data());
    };
    switch (output) {
        case Timing: measureTiming(trace); break;
        case ReportText:
            writeSimulationReport(trace, {}, [&](std::string_view line) { count(line), bytes += 2; });
            break;
        case JsonTrace: writeSimulationJson(trace, count); break;
        case SvgPicture: writeSimulationSvg(trace, count); break;
        case ValueChangeDumps: writeSimulationVcds(trace, count, count); break;
        case AllOutputs:
            for (SimOutput each : {Timing, ReportText, JsonTrace, SvgPicture, ValueChangeDumps})
                bytes += makeOutput(each, trace);
            break;
    }
    return bytes;
}

// What a PIOCHECK run makes of the eight machines' trace, measured once.
void simulationOutput(benchmark::State& state) {
    SimTrace trace = simulate(eightMachines());
    measureTiming(trace);
    const auto output = static_cast<SimOutput>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) bytes = makeOutput(output, trace);
    if (bytes > 0) setBytesProcessed(state, bytes);
    state.SetLabel(simOutputNames[output]);
}

// simulate() and then each output of its trace, in each iteration, timed apart: their
// ratio as a run has them. Each iteration starts with the memory given back that the one
// before freed, so that the simulation and the outputs take theirs fresh from the system,
// as in a run, rather than the pages an earlier iteration left in the process.
void simulationThenOutputs(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const SimSetup setup = eightMachines();
    Clock::duration simulating{}, outputs[AllOutputs]{};
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        SimTrace trace = simulate(setup);
        simulating += Clock::now() - start;
        for (int output = Timing; output < AllOutputs; ++output) {
            start = Clock::now();
            benchmark::DoNotOptimize(makeOutput(static_cast<SimOutput>(output), trace));
            outputs[output] += Clock::now() - start;
        }
    }
    const auto perIteration = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    };
    Clock::duration all{};
    for (Clock::duration output : outputs) all += output;
    state.counters["simulate_ms"] = perIteration(simulating);
    for (int output = Timing; output < AllOutputs; ++output)
        state.counters[simOutputCounters[output]] = perIteration(outputs[output]);
    state.counters["outputs_ms"] = perIteration(all);
    state.counters["outputs_per_simulate"] = perIteration(all) / perIteration(simulating);
}

BENCHMARK(readingLines)->Unit(benchmark::kMillisecond);
BENCHMARK(outputWriter)->ArgName("mode")->Arg(Halyard)->Arg(Tiller)->Arg(TillerKeepingComments)->Unit(benchmark::kMillisecond);
BENCHMARK(replaceRules)->ArgName("alone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(assemblingPioLine)->DenseRange(6, 10)->Unit(benchmark::kNanosecond);
BENCHMARK(wholeRunInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(simulatingEightMachines)->Unit(benchmark::kMillisecond);
BENCHMARK(simulationOutput)->ArgName("output")->DenseRange(Timing, AllOutputs)->Unit(benchmark::kMillisecond);
BENCHMARK(simulationThenOutputs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
