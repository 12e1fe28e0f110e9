/*
 * Checks the text report and the JSON made from a simulation trace against complete expected
 * texts, and the wording of the cycle time that the report prints for a machine. The traces are
 * filled in by hand, so no simulator runs here. In a machine's trace, pc, state and the waves hold
 * one entry per cycle, with the same index meaning the same cycle.
 */
#include "pio/sim_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(SimReport, CycleTimeInTheLargestUnitThatGivesAtLeastOne) {
    // The unit changes where the value reaches 1: 1000000 Hz is 1 us, while 2000000 Hz stays at
    // 500 ns. Fractions show up to three decimals without trailing zeros, as in 1.25 us for 800000
    // Hz, and a frequency of 0 gives an empty text.
    const std::pair<std::int64_t, const char*> cases[] = {
        {125000000, "8 ns"}, {2000000, "500 ns"}, {3000000, "333.333 ns"}, {1000000, "1 us"},
        {800000, "1.25 us"}, {1000, "1 ms"},      {3, "333.333 ms"},       {1, "1 s"},
        {0, ""},
    };
    for (const auto& [frequency, text] : cases) EXPECT_EQ(cycleTimeText(frequency), text) << frequency;
}

// 70 cycles: a full band of 64 and one of 6, each with its ruler, PC, GPIO and stall rows.
SimTrace seventyCycles() {
    SimTrace trace;
    trace.cycles = 70;
    trace.inputLevels[9] = 1;
    SimMachineTrace machine;
    machine.pio = 1;
    machine.sm = 2;
    machine.frequency = 125000000;
    for (int t = 0; t < 70; ++t) {
        // The change at cycle 66 falls inside the second band, which starts at 64, so its PC row
        // has 1F twice and 03 four times.
        machine.pc.push_back(static_cast<std::uint8_t>(t < 66 ? 0x1F : 0x03));
        // The report shows s and e alike as stalled, so cycle 65 still prints ss; the d cycles are
        // blank and do not appear at the end of the row.
        machine.state += t == 65 ? 'e' : t < 66 ? 's' : 'd';
    }
    machine.waves = {{4, std::string(64, 'z') + "010101", true}, {9, std::string(70, 'z'), false}};
    machine.rx = {{12, 0xABCD}, {69, 0}};
    machine.final.pc = 4;
    machine.final.x = 0xFFFFFFFF;
    machine.final.isrCount = 3;
    machine.final.osrCount = 32;
    trace.machines.push_back(machine);
    return trace;
}

TEST(SimReport, BandsOfSixtyFourCyclesThenTheWordsReadAndTheFinalRegisters) {
    std::vector<std::string> lines;
    // The pair 0, 3 names a machine that has no trace, which gets its own line ahead of the bands.
    writeSimulationReport(seventyCycles(), {{0, 3}}, [&](const std::string& line) { lines.push_back(line); });
    const std::string high = "\u203E\u203E";
    std::string firstRuler = "cycle     ";
    // A cycle takes two columns, so a mark every 8 cycles is padded to 16; the spaces after the
    // last mark are then removed.
    for (int mark = 0; mark < 64; mark += 8) firstRuler += (std::to_string(mark) + "               ").substr(0, 16);
    while (firstRuler.back() == ' ') firstRuler.pop_back();
    std::string pc1;
    for (int t = 0; t < 64; ++t) pc1 += "1F";
    std::string stalled1 = "stalled   ";
    for (int t = 0; t < 64; ++t) stalled1 += "ss";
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
        stalled1,
        "",
        "cycle     64",
        "PC        1F1F03030303",
        "GPIO4     __" + high + "__" + high + "__" + high,
        "GPIO9=1   ............",
        "stalled   ss",
        "",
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
    machine.waves = {{0, "z01", true}, {31, "zzz", false}};
    machine.rx = {{2, 4294967295u}};
    // The values go to pc, x, y, isr, osr, isrCount and osrCount in that order; the JSON puts a
    // count beside its register, so 6 appears before 5.
    machine.final = {1, 2, 3, 4, 5, 6, 7};
    // Two equal machines show the comma between entries and its absence after the last.
    trace.machines = {machine, machine};
    const std::string line =
        "{\"pio\": 0, \"sm\": 1, \"frequency\": 0, \"pc\": [0,0,1], \"state\": \"sse\", \"waves\": {\"GPIO0\": \"z01\", "
        "\"GPIO31\": \"zzz\"}, \"rx\": [{\"cycle\": 2, \"value\": 4294967295}], \"final\": {\"pc\": 1, \"x\": 2, "
        "\"y\": 3, \"isr\": 4, \"isr_count\": 6, \"osr\": 5, \"osr_count\": 7}}";
    EXPECT_EQ(simulationJson(trace), "{\"cycles\": 3, \"machines\": [\n" + line + ",\n" + line + "\n]}\n");
}

}  // namespace
}  // namespace corvane
