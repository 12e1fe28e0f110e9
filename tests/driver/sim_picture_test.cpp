#include "driver/sim_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pio/sim_timing.h"

namespace corvane {
namespace {

// The pc and state samples are fixed at ten cycles, so callers must pass waves of ten levels and
// set the trace's cycles to 10.
SimMachineTrace machineTrace(int sm, std::vector<SimWave> waves) {
    SimMachineTrace machine;
    machine.sm = sm;
    machine.frequency = 1000000;
    machine.pc = {0, 1, 1, 2, 2, 3, 0, 0, 1, 1};
    machine.state = "esseddesse";
    machine.waves = std::move(waves);
    return machine;
}

// Gives three GPIO lanes: two from machine 0 and one from machine 1. GPIO7 is `z` throughout, so
// the level in its label can only come from inputLevels.
SimTrace twoMachines() {
    SimTrace trace;
    trace.cycles = 10;
    trace.inputLevels[7] = 1;
    trace.machines.push_back(machineTrace(0, {{0, "z011001100", true}, {7, "zzzzzzzzzz", false}}));
    trace.machines.push_back(machineTrace(1, {{1, "0000011111", true}}));
    return trace;
}

// The names of the elements that stay open at the end, or the first that closes out of
// order: empty for a well-formed document.
std::string unbalancedTags(const std::string& xml) {
    // A stack of element names: an opening tag pushes, and a closing tag must match the top.
    std::vector<std::string> open;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        const std::size_t end = xml.find('>', at);
        if (end == std::string::npos) return "unterminated tag";
        const std::string tag = xml.substr(at + 1, end - at - 1);
        // The XML declaration and self-closing elements have no closing tag, so they must not
        // reach the stack.
        if (tag[0] == '?' || tag.back() == '/') continue;
        // Drops a leading slash and any attributes: both `g class="pc"` and `/g` give `g`. Without
        // a delimiter the length is npos or one less, which substr cuts to the end of the tag.
        const std::string name = tag.substr(tag[0] == '/', tag.find_first_of(" />", 1) - (tag[0] == '/'));
        if (tag[0] != '/') {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + ">";
        } else {
            open.pop_back();
        }
    }
    std::string left;
    for (const std::string& name : open) left += name + " ";
    return left;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Resumes one character after each hit, so overlapping matches count too: `aa` is found twice
    // in `aaa`.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(SimPicture, SvgIsWellFormedWithOneLanePerGpioAndAPcLanePerMachine) {
    const std::string svg = svgOf(simulationPicture(twoMachines()));
    EXPECT_EQ(unbalancedTags(svg), "");
    EXPECT_EQ(occurrences(svg, "<g class=\"gpio\""), 3u);
    EXPECT_EQ(occurrences(svg, "<g class=\"pc\""), 2u);
    EXPECT_NE(svg.find("data-name=\"PIO 0 SM 0 GPIO7\""), std::string::npos);
    EXPECT_NE(svg.find(">GPIO7=1</text>"), std::string::npos);  // read only: labelled with its input level
    EXPECT_NE(svg.find(">8 us</text>"), std::string::npos);      // the time axis at 1 MHz
    EXPECT_NE(svg.find(">PIO 0 state machine 1, 1 us a cycle</text>"), std::string::npos);
}

TEST(SimPicture, LanesFollowTheLevelsAndTheStates) {
    SimTrace trace;
    trace.cycles = 4;
    SimMachineTrace machine;
    machine.pc = {5, 5, 6, 6};
    machine.state = "seed";
    machine.waves = {{2, "0110", true}};
    trace.machines.push_back(machine);
    const SimPicture picture = simulationPicture(trace);
    const Drawing& d = picture.drawing;
    // Cycle 0 starts at x 104 and a cycle is 16 wide; the four cycles are followed by the width of
    // one more, 184 in all.
    EXPECT_EQ(d.width, 104 + 5 * 16);

    const PicturePart& pc = picture.parts.at(2);
    ASSERT_EQ(pc.kind, "pc");
    std::vector<std::string> addresses;
    // The index pair is half open: labels[1] is one past the part's last label.
    for (std::size_t i = pc.labels[0]; i < pc.labels[1]; ++i) addresses.push_back(d.labels[i].text);
    // An address is written once per run of equal values, so 5, 5, 6, 6 gives two labels after the
    // lane's name.
    EXPECT_EQ(addresses, (std::vector<std::string>{"PC", "05", "06"}));
    // The stalled first cycle and the delay cycle are filled; completing cycles are not.
    ASSERT_EQ(pc.boxes[1] - pc.boxes[0], 2u);
    EXPECT_EQ(d.boxes[pc.boxes[0]].width, 16);
    // The delay `d` is cycle 3 of `seed`, so its box starts at 104 + 48 = 152.
    EXPECT_EQ(d.boxes[pc.boxes[0] + 1].x, 104 + 3 * 16);

    const PicturePart& gpio = picture.parts.at(3);
    ASSERT_EQ(gpio.kind, "gpio");
    // Three runs (low, high, low), each with its level's line, and the two changes joined.
    EXPECT_EQ(gpio.lines[1] - gpio.lines[0], 5u);
    ASSERT_EQ(gpio.boxes[1] - gpio.boxes[0], 1u);  // the high run is filled
    // In `0110` the level is high in cycles 1 and 2: the box runs from 120 to 152.
    EXPECT_EQ(d.boxes[gpio.boxes[0]].x, 104 + 16);
    EXPECT_EQ(d.boxes[gpio.boxes[0]].width, 32);
}

// A FIFO that holds a word gets a lane, filled in proportion to its level (of four) and
// labelled at each change; one that never does gets none. The timing's lines stand below
// the lanes in the SVG's picture, not in the window's.
TEST(SimPicture, FifoLanesAndTheTimingLegend) {
    SimTrace trace;
    trace.cycles = 4;
    SimMachineTrace machine;
    machine.pc = {0, 0, 0, 0};
    machine.state = "eeee";
    machine.waves = {{2, "0101", true}};
    machine.txLevel = {{0, 4}, {2, 2}};
    machine.rxLevel = {{1, 0}};
    trace.machines.push_back(machine);
    measureTiming(trace);

    const SimPicture window = simulationPicture(trace);
    std::vector<std::string> kinds;
    for (const PicturePart& part : window.parts) kinds.push_back(part.kind + " " + part.name);
    EXPECT_EQ(kinds, (std::vector<std::string>{"axis cycles", "heading PIO 0 SM 0", "pc PIO 0 SM 0 PC",
                                               "gpio PIO 0 SM 0 GPIO2", "fifo PIO 0 SM 0 TX FIFO"}));
    const Drawing& d = window.drawing;
    const PicturePart& fifo = window.parts.back();
    std::vector<std::string> labels;
    for (std::size_t i = fifo.labels[0]; i < fifo.labels[1]; ++i) labels.push_back(d.labels[i].text);
    EXPECT_EQ(labels, (std::vector<std::string>{"TX FIFO", "4", "2"}));
    ASSERT_EQ(fifo.boxes[1] - fifo.boxes[0], 2u);
    EXPECT_EQ(d.boxes[fifo.boxes[0]].width, 2 * 16);
    EXPECT_EQ(d.boxes[fifo.boxes[0]].height, 2 * d.boxes[fifo.boxes[0] + 1].height);  // four words, then two
    EXPECT_EQ(d.height, 40 + 26 + 3 * (18 + 6) + 14);

    const SimPicture svg = simulationPicture(trace, true);
    const PicturePart& legend = svg.parts.back();
    ASSERT_EQ(legend.kind, "timing");
    labels.clear();
    for (std::size_t i = legend.labels[0]; i < legend.labels[1]; ++i) labels.push_back(svg.drawing.labels[i].text);
    EXPECT_EQ(labels, timingLines(trace.machines[0]));
    EXPECT_EQ(svg.drawing.height, d.height + 3 * 16 + 6);
    EXPECT_GE(svg.drawing.width, 104 + 8 * static_cast<int>(labels[0].size()));  // the widest line fits

    // Corvane-sim.svg is drawn a part at a time, as the whole picture's document.
    std::string file;
    writeSimulationSvg(trace, [&](std::string_view piece) { file.append(piece); });
    EXPECT_EQ(file, svgOf(svg));
}

// Machines toggling `pins` GPIOs each every cycle for `cycles` cycles.
SimTrace busyTrace(std::int64_t cycles, int pins, int machines = 1) {
    SimTrace trace;
    trace.cycles = cycles;
    SimMachineTrace machine;
    machine.pc.assign(static_cast<std::size_t>(cycles), 0);
    machine.state.assign(static_cast<std::size_t>(cycles), 'e');
    std::string levels;
    // Starts low and changes at every cycle boundary: four cycles give `0101`, with three changes.
    for (std::int64_t t = 0; t < cycles; ++t) levels += t % 2 ? '1' : '0';
    for (int gpio = 0; gpio < pins; ++gpio) machine.waves.push_back({gpio, levels, true});
    trace.machines.assign(static_cast<std::size_t>(machines), machine);
    return trace;
}

// Returns the last label of the axis part that is a bare number, or -1 if there is none; texts
// such as `8 us` are passed over.
int lastTickCycle(const SimPicture& picture) {
    const PicturePart& axis = picture.parts.at(0);
    int last = -1;
    for (std::size_t i = axis.labels[0]; i < axis.labels[1]; ++i) {
        const std::string& text = picture.drawing.labels[i].text;
        // The empty test must come first: find_first_not_of returns npos for an empty text as
        // well, and stoi would then throw.
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) last = std::stoi(text);
    }
    return last;
}

TEST(SimPicture, ALongOrBusyRunIsDrawnInPartWithANote) {
    const SimPicture whole = simulationPicture(busyTrace(1000, 1));
    EXPECT_EQ(lastTickCycle(whole), 1000);
    const SimPicture longRun = simulationPicture(busyTrace(100000, 1));
    EXPECT_EQ(lastTickCycle(longRun), 10000);
    EXPECT_NE(svgOf(longRun).find(">the first 10000 of 100000 cycles: the report and Corvane-sim.json hold them "
                                  "all</text>"),
              std::string::npos);
    // Eight machines of 32 GPIOs changing every cycle reach the budget of level changes
    // well before 10,000 cycles.
    const SimPicture busy = simulationPicture(busyTrace(100000, 32, 8));
    // Here 256 waves change at each cycle boundary, so 10,000 cycles would mean about 2.56 million
    // changes.
    EXPECT_LT(lastTickCycle(busy), 10000);
    EXPECT_LT(busy.drawing.lines.size(), 1500000u);
}

}  // namespace
}  // namespace corvane
