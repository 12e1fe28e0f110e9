// The #REPLACE rules over a 20,000-line program: the fast rule against one full pass
// per pair of delimiters. bench/run builds and runs it: build-bench/bench/corvane_replace_bench.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "preproc/replace.h"
#include "replace_oracle.h"

namespace corvane {
namespace {

struct Rule {
    std::string from;
    std::string to;
};

// Twenty names of the kind a program sets with #REPLACE, then 180 more of which the
// program uses a few each.
std::vector<Rule> rulesOf(std::size_t count) {
    std::vector<Rule> rules = {
        {"LEDPIN", "GP25"},    {"MAXCOUNT", "100"}, {"LIMIT", "45"},       {"BASEADDR", "&H1000"},
        {"OFFSET", "4"},       {"SCALE", "2.5"},    {"BUFSIZE", "256"},    {"BAUD", "115200"},
        {"TXPIN", "GP0"},      {"RXPIN", "GP1"},    {"DELAYMS", "250"},    {"SDAPIN", "GP4"},
        {"SCLPIN", "GP5"},     {"ALARMPIN", "GP15"}, {"TEMPREG", "&H05"},  {"ADDR", "&H48"},
        {"NSAMPLES", "16"},    {"THRESH", "30"},    {"DEBUGON", "1"},      {"I", "J"},
    };
    for (std::size_t n = 0; rules.size() < count; ++n) rules.push_back({"CONST" + std::to_string(n), std::to_string(n * 7)});
    rules.resize(count);
    return rules;
}

// An MMBasic program of 20,000 lines in the form the output has: every line ends in CR LF.
std::string program() {
    const std::vector<std::string> lines = {
        "SETPIN LEDPIN,DOUT",
        "PIN(LEDPIN)=1 ' the LED on",
        "FOR I = 1 TO MAXCOUNT",
        "  PRINT \"Value: \"; VALUE(I), I*SCALE",
        "  IF TEMP > LIMIT THEN GOSUB ALARM",
        "  x = (BASEADDR + OFFSET) * SCALE",
        "NEXT I",
        "' read the sensor at ADDR every DELAYMS",
        "DIM BUFFER(BUFSIZE), SAMPLES%(NSAMPLES)",
        "OPEN \"COM1:\" + STR$(BAUD) AS #1",
        "SETPIN RXPIN, TXPIN, COM1",
        "I2C OPEN 100, 1000 : SETPIN SDAPIN, SCLPIN, I2C",
        "I2C WRITE ADDR, 0, 1, TEMPREG",
        "IF DEBUGON THEN PRINT \"reading \"; ADDR",
        "PAUSE DELAYMS",
        "IF READING >= THRESH THEN PIN(ALARMPIN) = 1",
        "total = total + SAMPLES%(I MOD NSAMPLES)",
        "SUB SHOWPIN(n) : PRINT n; \" at \"; LEDPIN : END SUB",
        "x = CONST",
        "",
    };
    std::string text;
    for (std::size_t n = 0; n < 20000; ++n) {
        std::string line = lines[n % lines.size()];
        if (line == "x = CONST") line += std::to_string(n % 180) + " + y";
        text += line + "\r\n";
    }
    return text;
}

template <std::string (*replace)(std::string, std::string_view, std::string_view)>
void applyRules(benchmark::State& state) {
    const std::string text = program();
    const std::vector<Rule> rules = rulesOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string output = text;
        for (const Rule& rule : rules) output = replace(std::move(output), rule.from, rule.to);
        benchmark::DoNotOptimize(output);
    }
}

void onePassPerPair(benchmark::State& state) { applyRules<replaceInEveryPass>(state); }
void onlyPassesThatFind(benchmark::State& state) { applyRules<replaceDelimitedWord>(state); }

BENCHMARK(onePassPerPair)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(onlyPassesThatFind)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
