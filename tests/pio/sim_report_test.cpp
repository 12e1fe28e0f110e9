/*
 * Checks how the trace of simulated PIO state machines becomes a text report, JSON and timing
 * figures, using traces filled in by hand. Each machine holds one PC and one state letter a cycle,
 * a wave string for each GPIO, and FIFO levels stored only where they change. measureTiming
 * derives edges, runs and stalls from these and stores them in the machine, where the writers find
 * them, so it has to run first unless a test sets the timing itself. The helpers that format times
 * and numbers are checked separately.
 */
#include "pio/sim_report.h"
#include "pio/sim_timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The time is one second divided by the frequency, with up to three decimals and no trailing
// zeros: 800000 Hz gives 1250 ns, shown as 1.25 us. A frequency of 0 gives an empty text instead
// of a division by zero.
TEST(SimReport, CycleTimeInTheLargestUnitThatGivesAtLeastOne) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {125000000, "8 ns"}, {2000000, "500 ns"}, {3000000, "333.333 ns"}, {1000000, "1 us"},
        {800000, "1.25 us"}, {1000, "1 ms"},      {3, "333.333 ms"},       {1, "1 s"},
        {0, ""},
    };
    for (const auto& [frequency, text] : cases) EXPECT_EQ(cycleTimeText(frequency), text) << frequency;
}

// 70 cycles: a full band of 64 and one of 6, each with its ruler, PC, GPIO, TX FIFO and
// stall rows (the RX FIFO holds no word, so it has none); then the timing.
SimTrace seventyCycles() {
    SimTrace trace;
    trace.cycles = 70;
    // This level shows only in the row's label, GPIO9=1; the row itself stays dotted, as the
    // machine never drives the pin.
    trace.inputLevels[9] = 1;
    SimMachineTrace machine;
    machine.pio = 1;
    machine.sm = 2;
    machine.frequency = 125000000;
    for (int t = 0; t < 70; ++t) {
        machine.pc.push_back(static_cast<std::uint8_t>(t < 66 ? 0x1F : 0x03));
        // Cycles 0 to 64 get s, cycle 65 gets e and the last four get d. Only s counts as stalled,
        // which makes the 65 stalled cycles set below and a single "ss" in the second band.
        machine.state += t == 65 ? 'e' : t < 66 ? 's' : 'd';
    }
    // A wave has one character a cycle, so its length must match the run: 64 + 6 = 70.
    machine.waves = {{4, std::string(64, 'z') + "010101", true}, {9, std::string(70, 'z'), false}};
    machine.rx = {{12, 0xABCD}, {69, 0}};
    // Each pair is a cycle and the level from there on. The second band starts between two
    // entries, so it must carry the 4 into cycles 64 and 65 before showing 3.
    machine.txLevel = {{0, 4}, {66, 3}};
    // No GPIO figures are given here, so the report prints none although GPIO4 has edges. 65 of 70
    // is 92.857%, printed as 92.9%.
    machine.timing = SimMachineTiming{{}, 65};
    machine.final.pc = 4;
    machine.final.x = 0xFFFFFFFF;
    machine.final.isrCount = 3;
    // The OSR count is of bits shifted out, so 32 means an empty register, while the ISR count is
    // of bits shifted in.
    machine.final.osrCount = 32;
    trace.machines.push_back(machine);
    return trace;
}

TEST(SimReport, BandsOfSixtyFourCyclesThenTheWordsReadAndTheFinalRegisters) {
    std::vector<std::string> lines;
    // The pair {0, 3} names a PIO block and state machine that were not simulated; it gets one
    // line ahead of the simulated machines. Each line is copied into a string, as a string_view
    // does not keep its text alive.
    writeSimulationReport(seventyCycles(), {{0, 3}}, [&](std::string_view line) { lines.emplace_back(line); });
    // Every cycle takes two columns, enough for a two-digit PC, so a wave level is drawn twice.
    const std::string high = "\u203E\u203E";
    std::string firstRuler = "cycle     ";
    // Marks stand 8 cycles, so 16 columns, apart; padding each to 16 keeps one-digit and two-digit
    // marks aligned.
    for (int mark = 0; mark < 64; mark += 8) firstRuler += (std::to_string(mark) + "               ").substr(0, 16);
    while (firstRuler.back() == ' ') firstRuler.pop_back();
    std::string pc1;
    for (int t = 0; t < 64; ++t) pc1 += "1F";
    std::string stalled1 = "stalled   ";
    for (int t = 0; t < 64; ++t) stalled1 += "ss";
    std::string fourWords = "TX FIFO   ";
    for (int t = 0; t < 64; ++t) fourWords += "4 ";
    // Lines carry no trailing spaces, so the blank after the last level goes.
    fourWords.pop_back();
    const std::vector<std::string> expected{
        "",
        "'-------------------------------- PIO Simulation --------------------------------",
        "Cycles of the state machine clock; `\u203E` high, `_` low, `.` not driven; PC in hexadecimal.",
        "",
        "PIO 0 state machine 3: not simulated, its PIO block has errors",
        "",
        "PIO 1 state machine 2: 70 cycles, 8 ns a cycle at 125000000 Hz",
        firstRuler,
        "PC        " + pc1,
        "GPIO4     " + std::string(128, '.'),
        "GPIO9=1   " + std::string(128, '.'),
        fourWords,
        stalled1,
        "",
        "cycle     64",
        "PC        1F1F03030303",
        "GPIO4     __" + high + "__" + high + "__" + high,
        "GPIO9=1   ............",
        "TX FIFO   4 4 3 3 3 3",
        "stalled   ss",
        "",
        "Wraps: none",
        "Stalled: 65 of 70 cycles (92.9%)",
        "RX FIFO: &H0000ABCD read in cycle 12",
        "RX FIFO: &H00000000 read in cycle 69",
        "Final: PC &H04  X &HFFFFFFFF  Y &H00000000  ISR &H00000000 (3 bits in)  OSR &H00000000 (32 bits out)",
        "",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SimReport, JsonHasOneMachineALineInTheTraceFormat) {
    SimTrace trace;
    trace.cycles = 3;
    SimMachineTrace machine;
    machine.sm = 1;
    machine.pc = {0, 0, 1};
    machine.state = "sse";
    // JSON spells levels out for every cycle: these changes become [2,2,1]. Before its first entry
    // a level is 0, so rx_level starts with 0.
    machine.txLevel = {{0, 2}, {2, 1}};
    machine.rxLevel = {{1, 1}, {2, 0}};
    machine.waves = {{0, "z01", true}, {31, "zzz", false}};
    machine.rx = {{2, 4294967295u}};
    // The initializer puts osr (5) before the two bit counts (6 and 7), whereas JSON writes
    // isr_count before osr; distinct values expose a swap.
    machine.final = {1, 2, 3, 4, 5, 6, 7};
    trace.machines = {machine, machine};
    // The closing brace is left off so that the second machine's timing can be inserted before it.
    const std::string line =
        "{\"pio\": 0, \"sm\": 1, \"frequency\": 0, \"pc\": [0,0,1], \"state\": \"sse\", \"tx_level\": [2,2,1], "
        "\"rx_level\": [0,1,0], \"waves\": {\"GPIO0\": \"z01\", \"GPIO31\": \"zzz\"}, \"rx\": [{\"cycle\": 2, \"value\": "
        "4294967295}], \"final\": {\"pc\": 1, \"x\": 2, \"y\": 3, \"isr\": 4, \"isr_count\": 6, \"osr\": 5, \"osr_count\": 7}";
    trace.machines[1].wraps = {3, 9, 4, 6};
    // Empty spans and zero periods leave out their keys, so GPIO31 shows only its edge count.
    trace.machines[1].timing = SimMachineTiming{{{0, 5, SimSpan{2, 3}, std::nullopt, 4, 1}, {31, 1, {}, {}, 0, 0}}, 2};
    const std::string timing =
        ", \"timing\": {\"stalled\": 2, \"wraps\": 3, \"wrap_cycles\": [4, 6], \"gpios\": {\"GPIO0\": {\"edges\": 5, "
        "\"high\": [2, 3], \"period\": 4, \"period_high\": 1}, \"GPIO31\": {\"edges\": 1}}}";
    EXPECT_EQ(simulationJson(trace),
              "{\"cycles\": 3, \"machines\": [\n" + line + "},\n" + line + timing + "}\n]}\n");
}

// Edges are changes between a driven 0 and 1; an undriven cycle breaks a run and the
// repeat, and a GPIO without edges gets no figures.
TEST(SimReport, TimingCountsRunsBetweenEdgesOnly) {
    SimTrace trace;
    trace.cycles = 16;
    SimMachineTrace machine;
    machine.pc.assign(16, 0);
    machine.state = std::string(4, 's') + std::string(12, 'e');
    // GPIO1 changes at cycles 2, 4 and so on to 14, which makes 7 edges. The runs before the first
    // edge and after the last are not measured, as their full length is unknown.
    machine.waves = {{1, "0011001100110011", true},   // a period of 4, two edges in it
                     {2, "0110z11001100110", true},   // the same shape, undriven in cycle 4
                     {3, "zzzz000000000000", true},   // enabled, never an edge
                     {4, "0001111111000000", true}};  // one run between two edges
    trace.machines = {machine};
    // Fills in timing in place; the dereference below needs it to be set.
    measureTiming(trace);
    const SimMachineTiming& timing = *trace.machines[0].timing;
    EXPECT_EQ(timing.stalled, 4);
    // An assertion, because the indexing below would run past a shorter list. GPIO3 has no entry,
    // so index 2 is GPIO4.
    ASSERT_EQ(timing.gpios.size(), 3u);
    EXPECT_EQ(timing.gpios[0], (SimGpioTiming{1, 7, SimSpan{2, 2}, SimSpan{2, 2}, 4, 2}));
    // 0110z1100...: the edges at 1 and 3 bound a run, the z breaks the next; no repeat.
    EXPECT_EQ(timing.gpios[1], (SimGpioTiming{2, 7, SimSpan{2, 2}, SimSpan{2, 2}, 0, 0}));
    EXPECT_EQ(timing.gpios[2], (SimGpioTiming{4, 2, SimSpan{7, 7}, std::nullopt, 0, 0}));
    EXPECT_EQ(timingLines(trace.machines[0]),
              (std::vector<std::string>{"GP1: 7 edges, high 2 cycles, low 2 cycles, period 4 cycles, duty 50%",
                                        "GP2: 7 edges, high 2 cycles, low 2 cycles", "GP4: 2 edges, high 7 cycles",
                                        "Wraps: none", "Stalled: 4 of 16 cycles (25%)"}));
}

TEST(SimReport, TimesInThreeFiguresAndNumbersGrouped) {
    // 999.96 ns rounds to 1000 at three figures and must then move up a unit, to 1 us.
    const std::pair<double, const char*> times[] = {
        {8.0 / 921600, "8.68 us"}, {16.0 / 921600, "17.4 us"}, {72.0 / 921600, "78.1 us"}, {1e-6, "1 us"},
        {999.96e-9, "1 us"},       {4.66e-10, "466 ps"},       {2.5, "2.5 s"},             {0.0125, "12.5 ms"},
    };
    for (const auto& [seconds, text] : times) EXPECT_EQ(timeText(seconds), text) << seconds;
    EXPECT_EQ(groupedNumber(1563), "1,563");
    EXPECT_EQ(groupedNumber(100000), "100,000");
    EXPECT_EQ(groupedNumber(999), "999");
    EXPECT_EQ(groupedNumber(1234567), "1,234,567");
    EXPECT_EQ(groupedNumber(0), "0");
    EXPECT_EQ(groupedNumber(-1234), "-1,234");
    // The magnitude of INT64_MIN does not fit a signed 64-bit integer, so simply negating it
    // before grouping would overflow.
    EXPECT_EQ(groupedNumber(INT64_MIN), "-9,223,372,036,854,775,808");
}

}  // namespace
}  // namespace corvane
