// The hot paths of a run, in memory against the recording platform: reading and
// splitting the source into lines, the output writer in each mode, the fifty #REPLACE
// rules over a whole output, assembling a PIO line, and a whole run without a process
// or a disk. bench/run builds and runs it: build-bench/bench/corvane_hot_paths_bench.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "driver/reading.h"
#include "driver/run_once.h"
#include "pio/directives.h"
#include "pio/pass1.h"
#include "platform/recording/recording.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"
#include "preproc/replace.h"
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

BENCHMARK(readingLines)->Unit(benchmark::kMillisecond);
BENCHMARK(outputWriter)->ArgName("mode")->Arg(Halyard)->Arg(Tiller)->Arg(TillerKeepingComments)->Unit(benchmark::kMillisecond);
BENCHMARK(replaceRules)->ArgName("alone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(assemblingPioLine)->DenseRange(6, 10)->Unit(benchmark::kNanosecond);
BENCHMARK(wholeRunInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
