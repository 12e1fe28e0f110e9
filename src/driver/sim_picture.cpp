/*
 * Lays out a simulation trace as a timing diagram of boxes, lines and labels in pixels, and writes
 * such a diagram as SVG text. The number of cycles shown and the total height are settled first,
 * because the axis draws its grid over the full height; the machines then follow from top to
 * bottom, each handing the next its starting y. Everything drawn goes into flat lists, while each
 * named part keeps the index ranges it filled. The SVG writer walks those ranges to rebuild the
 * groups.
 */
#include "driver/sim_picture.h"

#include <algorithm>
#include <cstdio>

#include "pio/operands.h"
#include "pio/sim_report.h"

namespace corvane {
namespace {

constexpr int cycleWidth = 16;
constexpr int labelColumn = 104;
constexpr int axisHeight = 40;
constexpr int headingHeight = 26;
constexpr int laneHeight = 18;
constexpr int laneGap = 6;
constexpr int machineGap = 14;
constexpr int textSize = 12;
constexpr int noteWidth = 640;  // room for the note on a picture that shows fewer cycles than ran
constexpr int pcTextSize = 11;
constexpr int cyclesPerTick = 8;
// The picture is bounded, so that a long run of busy machines cannot exhaust the memory
// or the window: at most this many cycles, and fewer when its lanes would change level
// more often than the budget in them. The report and the trace keep every cycle.
constexpr std::int64_t mostPictureCycles = 10000;
constexpr std::int64_t mostPictureChanges = 400000;

constexpr Rgb white{255, 255, 255};
constexpr Rgb black{0, 0, 0};
constexpr Rgb grid{225, 225, 225};
constexpr Rgb levelLine{0, 110, 0};
constexpr Rgb highFill{205, 240, 205};
constexpr Rgb floating{120, 140, 200};
constexpr Rgb stalledFill{255, 200, 200};
constexpr Rgb delayFill{225, 225, 225};
constexpr Rgb headingText{0, 0, 140};

// The left edge of a cycle: cycle 10 starts at 104 + 10 * 16 = 264. The cast loses nothing because
// callers pass at most the shown cycles, which shownCycles holds to 10000.
int xOfCycle(std::int64_t cycle) { return labelColumn + static_cast<int>(cycle) * cycleWidth; }

int laneCount(const SimMachineTrace& machine) { return 1 + static_cast<int>(machine.waves.size()); }

// Has to add up the same steps by which drawMachine moves down, or the drawing is cut off or
// leaves a blank strip. One machine with two waves needs 40 + 26 + 3 * (18 + 6) + 14 = 152.
int pictureHeight(const SimTrace& trace) {
    int height = axisHeight;
    for (const SimMachineTrace& machine : trace.machines)
        height += headingHeight + laneCount(machine) * (laneHeight + laneGap) + machineGap;
    return height;
}

// The first frequency given, which the time axis is drawn at.
std::int64_t axisFrequency(const SimTrace& trace) {
    // Machines may run at different frequencies, but there is one axis, so its times hold for the
    // machine found here. The result 0 leaves the time row out.
    for (const SimMachineTrace& machine : trace.machines)
        if (machine.frequency > 0) return machine.frequency;
    return 0;
}

// Appends shapes to the picture's flat lists and marks which of them belong to which part. It
// keeps a reference, so the picture must outlive it.
class Builder {
public:
    explicit Builder(SimPicture& picture) : picture_(picture) {}

    // Index 0 of each range is the first shape of the part, index 1 the one past its last, which
    // end() fills in. Parts cannot nest: end() closes the newest one, so each begin needs its end
    // before the next begin.
    void begin(std::string kind, std::string name) {
        PicturePart part{std::move(kind), std::move(name)};
        part.boxes[0] = drawing().boxes.size();
        part.lines[0] = drawing().lines.size();
        part.labels[0] = drawing().labels.size();
        picture_.parts.push_back(std::move(part));
    }
    void end() {
        PicturePart& part = picture_.parts.back();
        part.boxes[1] = drawing().boxes.size();
        part.lines[1] = drawing().lines.size();
        part.labels[1] = drawing().labels.size();
    }
    void box(int x, int y, int width, int height, Rgb fill) { drawing().boxes.push_back({x, y, width, height, fill}); }
    void line(int x1, int y1, int x2, int y2, Rgb colour) { drawing().lines.push_back({x1, y1, x2, y2, colour}); }
    void label(int x, int y, std::string text, int size, Rgb colour) {
        drawing().labels.push_back({x, y, std::move(text), size, colour});
    }

private:
    Drawing& drawing() { return picture_.drawing; }
    SimPicture& picture_;
};

// The cycles the picture shows, from the first.
std::int64_t shownCycles(const SimTrace& trace) {
    std::int64_t changes = 0;
    const std::int64_t most = std::min(trace.cycles, mostPictureCycles);
    // Cycle 0 has no predecessor to differ from, so counting starts at 1. Each machine's pc, state
    // and levels must hold an entry for every cycle compared here.
    for (std::int64_t t = 1; t < most; ++t) {
        for (const SimMachineTrace& machine : trace.machines) {
            changes += machine.pc[t] != machine.pc[t - 1] || machine.state[t] != machine.state[t - 1];
            for (const SimWave& wave : machine.waves) changes += wave.levels[t] != wave.levels[t - 1];
        }
        // Tested once all lanes of the cycle are counted; the cycle that breaks the budget is
        // itself left out. With 100 lanes changing in every cycle, t = 4000 reaches 400000 exactly
        // and t = 4001 exceeds it, so cycles 0 to 4000 are shown.
        if (changes > mostPictureChanges) return t;
    }
    return most;
}

void drawAxis(Builder& b, const SimTrace& trace, std::int64_t cycles, int height) {
    b.begin("axis", "cycles");
    const std::int64_t frequency = axisFrequency(trace);
    b.label(4, 16, "cycle", textSize, black);
    if (frequency > 0) b.label(4, 32, "time", textSize, black);
    // The note stands to the right of the last cycle, in the extra width that simulationPicture
    // adds under the same condition.
    if (cycles < trace.cycles)
        b.label(xOfCycle(cycles) + 4, axisHeight - 10,
                "the first " + std::to_string(cycles) + " of " + std::to_string(trace.cycles) +
                    " cycles: the report and Corvane-sim.json hold them all",
                textSize, black);
    // The bound is inclusive, so the right edge gets a tick too when the count is a multiple of 8.
    // Ticks lie 8 * 16 = 128 pixels apart, which leaves room for their labels.
    for (std::int64_t cycle = 0; cycle <= cycles; cycle += cyclesPerTick) {
        const int x = xOfCycle(cycle);
        b.line(x, axisHeight - 6, x, height, grid);
        b.label(x + 2, 16, std::to_string(cycle), textSize, black);
        if (frequency > 0)
            b.label(x + 2, 32, durationText(static_cast<double>(cycle) / static_cast<double>(frequency)), textSize, black);
    }
    b.line(labelColumn, axisHeight - 6, xOfCycle(cycles), axisHeight - 6, black);
    b.end();
}

Rgb stateFill(char state) {
    if (state == 's') return stalledFill;
    if (state == 'd') return delayFill;
    return white;
}

// Runs of cycles with one PC and state, filled by state; the address stands in each run
// of one PC that is wide enough for it.
void drawPcLane(Builder& b, const SimMachineTrace& machine, std::int64_t cycles, int top, const std::string& name) {
    b.begin("pc", name + " PC");
    const int bottom = top + laneHeight;
    b.label(4, bottom - 4, "PC", textSize, black);
    // Two passes, because a change of state alone must change the fill but not divide the
    // instruction. PCs 3, 3, 3, 4 with the second and third cycle in state 'd' give three boxes
    // here, but only two addresses in the pass below.
    for (std::int64_t t = 0; t < cycles;) {
        std::int64_t end = t + 1;
        while (end < cycles && machine.pc[end] == machine.pc[t] && machine.state[end] == machine.state[t]) ++end;
        // A white box hides the grid lines behind it; state 'e' gets no box, so there they stay
        // visible.
        if (machine.state[t] != 'e') b.box(xOfCycle(t), top, xOfCycle(end) - xOfCycle(t), laneHeight, stateFill(machine.state[t]));
        t = end;
    }
    b.line(xOfCycle(0), top, xOfCycle(cycles), top, black);
    b.line(xOfCycle(0), bottom, xOfCycle(cycles), bottom, black);
    for (std::int64_t t = 0; t < cycles;) {
        std::int64_t end = t + 1;
        while (end < cycles && machine.pc[end] == machine.pc[t]) ++end;
        b.line(xOfCycle(t), top, xOfCycle(t), bottom, black);
        b.label(xOfCycle(t) + 2, bottom - 4, paddedHex(machine.pc[t], 2), pcTextSize, black);
        t = end;
    }
    // The loop draws only the left edge of each run, so the last run needs its right edge here.
    b.line(xOfCycle(cycles), top, xOfCycle(cycles), bottom, black);
    b.end();
}

// Puts '1' at top + 2 and '0' at top + 18; any other level lies halfway, at top + 10.
int levelY(char level, int top) {
    if (level == '1') return top + 2;
    if (level == '0') return top + laneHeight;
    return top + laneHeight / 2 + 1;
}

// High runs are filled, each run has its level's line, and a change joins the two.
void drawGpioLane(Builder& b, const SimWave& wave, std::int64_t cycles, int top, const std::string& name,
                  const std::string& label) {
    b.begin("gpio", name + " " + simGpioName(wave.gpio));
    b.label(4, top + laneHeight - 4, label, textSize, black);
    for (std::int64_t t = 0; t < cycles;) {
        const char level = wave.levels[t];
        std::int64_t end = t + 1;
        while (end < cycles && wave.levels[end] == level) ++end;
        const int y = levelY(level, top);
        if (level == '1') b.box(xOfCycle(t), y, xOfCycle(end) - xOfCycle(t), top + laneHeight - y, highFill);
        b.line(xOfCycle(t), y, xOfCycle(end), y, level == 'z' ? floating : levelLine);
        // The first run has nothing to join to. Runs are as long as possible, so the level at t -
        // 1 is that of the whole run before.
        if (t > 0) b.line(xOfCycle(t), levelY(wave.levels[t - 1], top), xOfCycle(t), y, levelLine);
        t = end;
    }
    b.end();
}

std::string machineTitle(const SimMachineTrace& machine) {
    std::string title = simMachineName(machine.pio, machine.sm);
    if (machine.frequency > 0) title += ", " + cycleTimeText(machine.frequency) + " a cycle";
    return title;
}

// Returns the y at which the next machine starts. The heading part is closed before the lanes,
// since each lane opens a part of its own.
int drawMachine(Builder& b, const SimTrace& trace, std::int64_t cycles, const SimMachineTrace& machine, int top) {
    const std::string name = "PIO " + std::to_string(machine.pio) + " SM " + std::to_string(machine.sm);
    b.begin("heading", name);
    b.label(4, top + headingHeight - 8, machineTitle(machine), textSize + 1, headingText);
    b.end();
    top += headingHeight;
    drawPcLane(b, machine, cycles, top, name);
    top += laneHeight + laneGap;
    for (const SimWave& wave : machine.waves) {
        drawGpioLane(b, wave, cycles, top, name, simWaveLabel(wave, trace));
        top += laneHeight + laneGap;
    }
    return top + machineGap;
}

std::string colourText(const Rgb& colour) {
    // Room for "#", six digits and the terminating zero. The masks keep each channel to two
    // digits: {205, 240, 205} becomes #cdf0cd.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r & 0xFF, colour.g & 0xFF, colour.b & 0xFF);
    return text;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Working on single input characters keeps the "&" of an inserted entity from being
        // escaped again. The quote matters because part names go into a double-quoted attribute.
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The part's boxes and lines as one path per colour, in the order of their first use,
// and its labels as texts: a picture of many level changes stays a compact file.
template <typename Shape, typename Key, typename Draw>
void appendPaths(std::string& svg, const std::vector<Shape>& shapes, const std::size_t (&range)[2], Key colourOf,
                 Draw draw, const char* paint) {
    // A list searched from the front rather than a map: it keeps the order of first use, and a
    // part has only a few colours.
    std::vector<std::pair<std::string, std::string>> paths;  // colour, path data
    for (std::size_t i = range[0]; i < range[1]; ++i) {
        const std::string colour = colourText(colourOf(shapes[i]));
        auto path = std::find_if(paths.begin(), paths.end(), [&](const auto& p) { return p.first == colour; });
        if (path == paths.end()) path = paths.insert(paths.end(), {colour, std::string()});
        draw(path->second, shapes[i]);
    }
    // The colour becomes the value of the last attribute named in paint. For lines that text first
    // turns the fill off, since SVG would otherwise fill paths with black by default.
    for (const auto& [colour, data] : paths)
        svg += "<path " + std::string(paint) + "=\"" + colour + "\" d=\"" + data + "\"/>\n";
}

void appendSvgPart(std::string& svg, const Drawing& d, const PicturePart& part) {
    svg += "<g class=\"" + part.kind + "\" data-name=\"" + escaped(part.name) + "\">\n";
    auto n = [](int value) { return std::to_string(value); };
    // SVG paints later elements over earlier ones, so boxes go first, then lines, then labels; in
    // another order the fills would cover borders and addresses.
    appendPaths(
        svg, d.boxes, part.boxes, [](const Drawing::Box& box) { return box.fill; },
        [&](std::string& data, const Drawing::Box& box) {
            // Three sides are drawn relative to the corner and "z" closes the fourth: a box at
            // 104, 66 of 32 by 18 gives M104 66h32v18h-32z.
            data += "M" + n(box.x) + " " + n(box.y) + "h" + n(box.width) + "v" + n(box.height) + "h" + n(-box.width) + "z";
        },
        "fill");
    appendPaths(
        svg, d.lines, part.lines, [](const Drawing::Line& line) { return line.colour; },
        [&](std::string& data, const Drawing::Line& line) {
            data += "M" + n(line.x1) + " " + n(line.y1) + "L" + n(line.x2) + " " + n(line.y2);
        },
        "fill=\"none\" stroke");
    for (std::size_t i = part.labels[0]; i < part.labels[1]; ++i) {
        const Drawing::Label& label = d.labels[i];
        svg += "<text x=\"" + n(label.x) + "\" y=\"" + n(label.y) + "\" font-size=\"" + n(label.pixelSize) +
               "\" fill=\"" + colourText(label.colour) + "\">" + escaped(label.text) + "</text>\n";
    }
    svg += "</g>\n";
}

}  // namespace

SimPicture simulationPicture(const SimTrace& trace) {
    SimPicture picture;
    const std::int64_t cycles = shownCycles(trace);
    const int height = pictureHeight(trace);
    const bool cut = cycles < trace.cycles;
    // Twenty cycles shown in full give 104 + 320 + 16 = 440 pixels; a shortened picture gets 640
    // instead of the last 16, for the note.
    picture.drawing.width = xOfCycle(cycles) + (cut ? noteWidth : cycleWidth);
    picture.drawing.height = height;
    picture.drawing.background = white;
    Builder b(picture);
    // The axis is the first part, so that in the SVG its grid lies behind the lanes.
    drawAxis(b, trace, cycles, height);
    int top = axisHeight;
    for (const SimMachineTrace& machine : trace.machines) top = drawMachine(b, trace, cycles, machine, top);
    return picture;
}

std::string svgOf(const SimPicture& picture) {
    const Drawing& d = picture.drawing;
    const std::string width = std::to_string(d.width), height = std::to_string(d.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      "\" font-family=\"Courier New, Liberation Mono, monospace\">\n";
    // The background comes before the parts, as it would otherwise cover them.
    svg += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" + colourText(d.background) + "\"/>\n";
    for (const PicturePart& part : picture.parts) appendSvgPart(svg, d, part);
    return svg + "</svg>\n";
}

}  // namespace corvane
