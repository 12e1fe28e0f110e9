#include "pio/sim_vcd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// PIO 1 machine 2 for four cycles: GPIO5 enabled low in cycle 1 and high from 2, GPIO7
// only read; X set in cycle 1, the OSR filled in cycle 0 and emptied in 3, a TX FIFO word
// taken in cycle 2.
SimTrace fourCycles() {
    SimTrace trace;
    trace.cycles = 4;
    SimMachineTrace machine;
    machine.pio = 1;
    machine.sm = 2;
    machine.pc = {3, 3, 4, 4};
    machine.state = "eeee";
    machine.waves = {{5, "z011", true}, {7, "zzzz", false}};
    machine.registers[SimX] = {{1, 7}};
    machine.registers[SimOsrCount] = {{0, 0}, {3, 32}};
    machine.txLevel = {{0, 1}, {2, 0}};
    trace.machines = {machine};
    return trace;
}

const std::string header =
    "$comment 4 cycles of the PIO state machines, simulated by Corvane; one time unit a cycle, as no .frequency is "
    "given $end\n$timescale 1 ns $end\n$scope module PIO1 $end\n$var wire 1 ! GP5 $end\n$var wire 1 \" GP7 $end\n";

TEST(SimVcd, WiresAreDumpedAtTheStartThenOnlyWhereTheyChange) {
    EXPECT_EQ(simulationVcd(fourCycles(), false),
              header +
                  "$upscope $end\n$enddefinitions $end\n"
                  "#0\n$dumpvars\nz!\nz\"\n$end\n"
                  "#1\n0!\n#2\n1!\n#4\n");
}

TEST(SimVcd, TheStateDumpAddsEachMachinesRegistersAndLevels) {
    EXPECT_EQ(simulationVcd(fourCycles(), true),
              header +
                  "$scope module SM2 $end\n$var reg 5 # PC $end\n$var reg 32 $ X $end\n$var reg 32 % Y $end\n"
                  "$var reg 32 & ISR $end\n$var reg 32 ' OSR $end\n$var reg 6 ( ISR_count $end\n"
                  "$var reg 6 ) OSR_count $end\n$var reg 4 * TX_level $end\n$var reg 4 + RX_level $end\n"
                  "$upscope $end\n$upscope $end\n$enddefinitions $end\n"
                  "#0\n$dumpvars\nz!\nz\"\nb11 #\nb0 $\nb0 %\nb0 &\nb0 '\nb0 (\nb0 )\nb1 *\nb0 +\n$end\n"
                  "#1\n0!\nb111 $\n#2\n1!\nb100 #\nb0 *\n#3\nb100000 )\n#4\n");
}

// One time base for all machines: the first .frequency given, in whole nanoseconds or
// else in rounded picoseconds; without one, a unit a cycle.
TEST(SimVcd, TimesFollowTheFirstFrequencyGiven) {
    struct Case {
        std::vector<std::int64_t> frequencies;
        const char* timescale;
        std::int64_t cycle, time;
    };
    const Case cases[] = {
        {{0}, "1 ns", 3, 3},
        {{125000000}, "1 ns", 3, 24},
        {{3000000}, "1 ps", 1, 333333},
        {{3000000}, "1 ps", 2, 666667},
        {{0, 1000000, 2000000}, "1 ns", 2, 2000},
    };
    for (const Case& c : cases) {
        SimTrace trace = fourCycles();
        trace.machines.clear();
        for (std::int64_t frequency : c.frequencies) {
            SimMachineTrace machine = fourCycles().machines[0];
            machine.frequency = frequency;
            trace.machines.push_back(machine);
        }
        EXPECT_EQ(vcdTimeBase(trace).time(c.cycle), c.time) << c.frequencies.size() << " " << c.frequencies.back();
        const std::string dump = simulationVcd(trace, false);
        EXPECT_NE(dump.find("$timescale " + std::string(c.timescale) + " $end"), std::string::npos) << dump;
        EXPECT_NE(dump.find("\n#" + std::to_string(vcdTimeBase(trace).time(4)) + "\n"), std::string::npos) << dump;
    }
}

}  // namespace
}  // namespace corvane
