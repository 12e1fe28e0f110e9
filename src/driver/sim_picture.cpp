/*
 * Lays out a simulation trace as a picture of coloured boxes, lines and labels, and writes such a
 * picture as an SVG document. layoutOf first fixes the number of cycles shown and the size; draw
 * then goes down from the axis through the machines, passing each lane the y of its top. The
 * Builder gathers the shapes into named parts. Without an SVG output it keeps them all in the
 * SimPicture, and with one it writes and empties each part as it ends, so both routes share the
 * drawing code. The heights added up in the layout must match the steps taken while drawing.
 */
#include "driver/sim_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>

#include "pio/operands.h"
#include "pio/sim_report.h"
#include "pio/sim_timing.h"

namespace corvane {
namespace {

constexpr int cycleWidth = 16;
// Cycle 0 starts at this x; the names of the lanes stand to the left of it, from x 4.
constexpr int labelColumn = 104;
constexpr int axisHeight = 40;
constexpr int headingHeight = 26;
constexpr int laneHeight = 18;
constexpr int laneGap = 6;
constexpr int machineGap = 14;
constexpr int textSize = 12;
constexpr int noteWidth = 640;  // room for the note on a picture that shows fewer cycles than ran
constexpr int pcTextSize = 11;
// With cycles 16 wide, ticks are 128 apart, which is the room a cycle number and the time below it
// have.
constexpr int cyclesPerTick = 8;
constexpr int legendLineHeight = 16;
constexpr int legendCharWidth = 8;  // at least that of the fixed-width font at textSize
// The picture is bounded, so that a long run of busy machines cannot exhaust the memory
// or the window: at most this many cycles, and fewer when its lanes would change level
// more often than the budget in them. The report and the trace keep every cycle.
constexpr std::int64_t mostPictureCycles = 10000;
// Tested after a whole cycle has been counted, so the count can pass it by the changes of one
// cycle.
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
constexpr Rgb fifoFill{200, 215, 245};
constexpr Rgb legendText{60, 60, 60};

// The left edge of a cycle, and so also the right edge of the one before. Callers pass at most
// mostPictureCycles, which gives 104 + 10000 * 16 = 160104, well within an int.
int xOfCycle(std::int64_t cycle) { return labelColumn + static_cast<int>(cycle) * cycleWidth; }

// What a machine shows below its heading: its lanes and the lines of its timing.
struct MachineRows {
    // Whether the lane of each FIFO is drawn; one that holds no word in the trace has none.
    bool tx = false, rx = false;
    std::vector<std::string> legend;
    int lanes = 0;
};

// The 1 is the PC lane, and each flag adds 0 or 1: two GPIO waves and a used TX FIFO give 1 + 2 +
// 1 + 0 = 4 lanes.
MachineRows rowsOf(const SimMachineTrace& machine, bool withTiming) {
    MachineRows rows{simFifoHoldsAWord(machine.txLevel), simFifoHoldsAWord(machine.rxLevel),
                     withTiming ? timingLines(machine) : std::vector<std::string>()};
    rows.lanes = 1 + static_cast<int>(machine.waves.size()) + rows.tx + rows.rx;
    return rows;
}

// Must equal what drawMachine adds to its top, or the machines run past the picture's height or
// leave a gap at its foot. Four lanes and a legend of three lines take 26 + 4 * 24 + (3 * 16 + 6)
// + 14 = 190.
int machineHeight(const MachineRows& rows) {
    const int legend = rows.legend.empty() ? 0 : static_cast<int>(rows.legend.size()) * legendLineHeight + laneGap;
    return headingHeight + rows.lanes * (laneHeight + laneGap) + legend + machineGap;
}

// The first frequency given, which the time axis is drawn at.
std::int64_t axisFrequency(const SimTrace& trace) {
    for (const SimMachineTrace& machine : trace.machines)
        if (machine.frequency > 0) return machine.frequency;
    // With 0 the axis has no row of times, only cycle numbers.
    return 0;
}

// The masks hold each component to two digits, so that the '#', six digits and the terminator fill
// the eight characters exactly.
std::string colourText(const Rgb& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r & 0xFF, colour.g & 0xFF, colour.b & 0xFF);
    return text;
}

// One number for a colour, for comparing: {0, 110, 0} gives 0x006E00. It never exceeds 0xFFFFFF,
// which putPart relies on for its starting value.
std::uint32_t colourKey(const Rgb& colour) {
    return static_cast<std::uint32_t>((colour.r & 0xFF) << 16 | (colour.g & 0xFF) << 8 | (colour.b & 0xFF));
}

// The SVG is written at a pointer into the output's buffer, a shape at a time: a picture
// of many level changes has many shapes, each a few numbers.
char* put(char* at, std::string_view text) {
    // Neither checks for room nor ends the text with a null: the caller passes a pointer obtained
    // from place() and later hands the final one to advance().
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}
char* put(char* at, int value) {
    // The subtraction from 0u gives the magnitude in unsigned arithmetic, which also holds for the
    // lowest int, where -value would overflow.
    if (value < 0) *at++ = '-';
    return putDecimal(at, value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value));
}

// Text between special characters is copied whole: "a<b" goes out as "a", "&lt;" and "b". The
// quote is escaped as well because part names are written inside an attribute.
void putEscaped(ChunkedText& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t special = text.find_first_of("&<>\"", at);
        // When no special character is left, the count is larger than what remains and substr cuts
        // it at the end of the text.
        out.put(text.substr(at, special - at));
        if (special == std::string_view::npos) break;
        const char c = text[special];
        out.put(c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;");
        at = special + 1;
    }
}

// Only the corner is absolute and the sides are relative, which keeps the numbers short; z draws
// the fourth side. A box at 104, 40 of 32 by 18 becomes "M104 40h32v18h-32z".
void putShape(ChunkedText& out, const Drawing::Box& box) {
    char* at = out.place();
    *at++ = 'M';
    at = put(at, box.x);
    *at++ = ' ';
    at = put(at, box.y);
    *at++ = 'h';
    at = put(at, box.width);
    *at++ = 'v';
    at = put(at, box.height);
    *at++ = 'h';
    at = put(at, -box.width);
    *at++ = 'z';
    out.advance(at);
}

// Both ends are absolute, as in "M104 58L136 58". Each shape begins with its own M, so shapes can
// follow one another in one path without a separator.
void putShape(ChunkedText& out, const Drawing::Line& line) {
    char* at = out.place();
    *at++ = 'M';
    at = put(at, line.x1);
    *at++ = ' ';
    at = put(at, line.y1);
    *at++ = 'L';
    at = put(at, line.x2);
    *at++ = ' ';
    at = put(at, line.y2);
    out.advance(at);
}

// These two overloads, with those of putShape, let putPaths handle boxes and lines with the same
// code.
Rgb colourOf(const Drawing::Box& box) { return box.fill; }
Rgb colourOf(const Drawing::Line& line) { return line.colour; }

// The part's boxes and lines as one path per colour, in the order of their first use,
// and its labels as texts: a picture of many level changes stays a compact file.
template <typename Shape>
void putPaths(ChunkedText& out, const std::vector<Shape>& shapes, const std::size_t (&range)[2], const char* paint) {
    // Shapes of different colours that overlap within a part are painted in the order of the
    // colours' first use, not in the order they were added. The list is searched linearly, as a
    // part uses few colours.
    std::vector<std::uint32_t> colours;
    for (std::size_t i = range[0]; i < range[1]; ++i) {
        const std::uint32_t key = colourKey(colourOf(shapes[i]));
        if (std::find(colours.begin(), colours.end(), key) == colours.end()) colours.push_back(key);
    }
    for (std::uint32_t key : colours) {
        // The key was taken from a shape in this range, so the search ends inside it.
        std::size_t first = range[0];
        while (colourKey(colourOf(shapes[first])) != key) ++first;
        out.put("<path ");
        // The paint text is everything up to the value of the colour attribute; for lines it also
        // switches the fill off.
        out.put(paint);
        out.put("=\"");
        out.put(colourText(colourOf(shapes[first])));
        out.put("\" d=\"");
        for (std::size_t i = first; i < range[1]; ++i)
            if (colourKey(colourOf(shapes[i])) == key) putShape(out, shapes[i]);
        out.put("\"/>\n");
    }
}

void putLabel(ChunkedText& out, const Drawing::Label& label, const std::string& colour) {
    char* at = out.place();
    at = put(at, "<text x=\"");
    at = put(at, label.x);
    at = put(at, "\" y=\"");
    at = put(at, label.y);
    at = put(at, "\" font-size=\"");
    at = put(at, label.pixelSize);
    at = put(at, "\" fill=\"");
    at = put(at, colour);
    *at++ = '"';
    *at++ = '>';
    out.advance(at);
    // The pointer was handed back just before, since this writes to the same output. The label
    // goes this way, not through the pointer, because it needs escaping and its length is not
    // fixed.
    putEscaped(out, label.text);
    out.put("</text>\n");
}

// Boxes come first, then lines, then labels, so that within a part the text lies on top of the
// fills.
void putPart(ChunkedText& out, const Drawing& d, const PicturePart& part) {
    out.put("<g class=\"");
    out.put(part.kind);
    out.put("\" data-name=\"");
    putEscaped(out, part.name);
    out.put("\">\n");
    putPaths(out, d.boxes, part.boxes, "fill");
    putPaths(out, d.lines, part.lines, "fill=\"none\" stroke");
    // One above the highest colour key, so the first label always sets the colour text. After that
    // the text is made again only where the colour changes from one label to the next.
    std::uint32_t lastColour = 0x1000000;
    std::string colour;
    for (std::size_t i = part.labels[0]; i < part.labels[1]; ++i) {
        const Drawing::Label& label = d.labels[i];
        if (colourKey(label.colour) != lastColour) {
            lastColour = colourKey(label.colour);
            colour = colourText(label.colour);
        }
        putLabel(out, label, colour);
    }
    out.put("</g>\n");
}

// Needs the width, height and background that layoutOf sets, since they stand at the head of the
// document before any shape. The background is a rectangle under everything that follows.
void putSvgStart(ChunkedText& out, const Drawing& d) {
    const std::string width = std::to_string(d.width), height = std::to_string(d.height);
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
            "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
            "\" font-family=\"Courier New, Liberation Mono, monospace\">\n");
    out.put("<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" + colourText(d.background) + "\"/>\n");
}

// Draws into the picture, or, given an SVG document, into it a part at a time: the
// drawing then holds one part's shapes only, which the next reuses.
class Builder {
public:
    explicit Builder(SimPicture& picture, ChunkedText* svg = nullptr) : picture_(picture), svg_(svg) {}

    // Notes how long the three lists are now; end() notes it again, and the shapes added between
    // are the part's. Parts cannot be nested, because end() closes the one begun last.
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
        if (!svg_) return;
        // The part must be written before the lists are emptied, as it refers to them by index.
        // The next part then starts again from index 0, while the drawing's size stays as set, so
        // height() still holds.
        putPart(*svg_, drawing(), part);
        drawing().boxes.clear();
        drawing().lines.clear();
        drawing().labels.clear();
        picture_.parts.clear();
    }
    void box(int x, int y, int width, int height, Rgb fill) { drawing().boxes.push_back({x, y, width, height, fill}); }
    void line(int x1, int y1, int x2, int y2, Rgb colour) { drawing().lines.push_back({x1, y1, x2, y2, colour}); }
    void label(int x, int y, std::string text, int size, Rgb colour) {
        drawing().labels.push_back({x, y, std::move(text), size, colour});
    }

    int height() const { return picture_.drawing.height; }

private:
    Drawing& drawing() { return picture_.drawing; }
    SimPicture& picture_;
    // Null when the picture is to be kept whole.
    ChunkedText* svg_;
};

// The cycles the picture shows, from the first, and the changes of its lanes in them.
struct Shown {
    // After an early stop the changes include those of the first cycle left out; they serve only
    // to estimate the number of shapes.
    std::int64_t cycles = 0, changes = 0;
};

Shown shownCycles(const SimTrace& trace) {
    Shown shown;
    const std::int64_t most = std::min(trace.cycles, mostPictureCycles);
    // Two cursors a machine, TX at 2 * m and RX at 2 * m + 1. FIFO levels are a list of changes
    // with their cycles, unlike the PC, state and GPIO levels, which have an entry for every
    // cycle.
    std::vector<std::size_t> nextLevel(2 * trace.machines.size(), 0);
    auto levelChanges = [&](std::size_t cursor, const std::vector<SimChange>& levels, std::int64_t t) {
        std::size_t& next = nextLevel[cursor];
        // The cursor only moves forward, so the scan passes each change once. An entry at cycle 0
        // is counted at cycle 1, where the scan begins.
        for (; next < levels.size() && levels[next].cycle <= t; ++next) ++shown.changes;
    };
    for (std::int64_t t = 1; t < most; ++t) {
        for (std::size_t m = 0; m < trace.machines.size(); ++m) {
            const SimMachineTrace& machine = trace.machines[m];
            // A PC and a state that change in the same cycle count as one.
            shown.changes += machine.pc[t] != machine.pc[t - 1] || machine.state[t] != machine.state[t - 1];
            for (const SimWave& wave : machine.waves) shown.changes += wave.levels[t] != wave.levels[t - 1];
            levelChanges(2 * m, machine.txLevel, t);
            levelChanges(2 * m + 1, machine.rxLevel, t);
        }
        if (shown.changes > mostPictureChanges) {
            // Cycle t went over the budget, so cycles 0 to t - 1 are shown.
            shown.cycles = t;
            return shown;
        }
    }
    shown.cycles = most;
    return shown;
}

// Two hexadecimal digits, from a table: a busy PC lane has a label at every change.
const std::string& hexLabel(std::uint8_t value) {
    // Built at the first call. With 256 entries, every value of the parameter has its label.
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> all;
        for (int v = 0; v < 256; ++v) all.push_back(paddedHex(static_cast<std::uint64_t>(v), 2));
        return all;
    }();
    return labels[value];
}

void drawAxis(Builder& b, const SimTrace& trace, std::int64_t cycles, int height) {
    b.begin("axis", "cycles");
    const std::int64_t frequency = axisFrequency(trace);
    b.label(4, 16, "cycle", textSize, black);
    if (frequency > 0) b.label(4, 32, "time", textSize, black);
    // Stands to the right of the last cycle drawn; layoutOf widens a cut picture by noteWidth to
    // make room for it.
    if (cycles < trace.cycles)
        b.label(xOfCycle(cycles) + 4, axisHeight - 10,
                "the first " + std::to_string(cycles) + " of " + std::to_string(trace.cycles) +
                    " cycles: the report and Corvane-sim.json hold them all",
                textSize, black);
    // The end is included, so 16 cycles have ticks at 0, 8 and 16. The lines run to the foot of
    // the picture and, as the axis is drawn first, lie beneath the lanes.
    for (std::int64_t cycle = 0; cycle <= cycles; cycle += cyclesPerTick) {
        const int x = xOfCycle(cycle);
        b.line(x, axisHeight - 6, x, height, grid);
        b.label(x + 2, 16, std::to_string(cycle), textSize, black);
        // The cycle divided by the frequency is in seconds: cycle 8 at 125 MHz stands at 64 ns.
        // Machines that run at another frequency show their own cycle time in their heading.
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
    for (std::int64_t t = 0; t < cycles;) {
        std::int64_t end = t + 1;
        while (end < cycles && machine.pc[end] == machine.pc[t] && machine.state[end] == machine.state[t]) ++end;
        // An 'e' run has no box, so the grid lines show through it; states other than 's' and 'd'
        // get a white box that covers them.
        if (machine.state[t] != 'e') b.box(xOfCycle(t), top, xOfCycle(end) - xOfCycle(t), laneHeight, stateFill(machine.state[t]));
        t = end;
    }
    b.line(xOfCycle(0), top, xOfCycle(cycles), top, black);
    b.line(xOfCycle(0), bottom, xOfCycle(cycles), bottom, black);
    // A second pass, by PC alone, so that a stall inside an instruction does not repeat its
    // address. For PCs 3 3 3 4 with states e s s e, the first pass fills cycles 1 and 2, and this
    // one writes 03 at cycle 0 and 04 at cycle 3.
    for (std::int64_t t = 0; t < cycles;) {
        std::int64_t end = t + 1;
        while (end < cycles && machine.pc[end] == machine.pc[t]) ++end;
        b.line(xOfCycle(t), top, xOfCycle(t), bottom, black);
        b.label(xOfCycle(t) + 2, bottom - 4, hexLabel(machine.pc[t]), pcTextSize, black);
        t = end;
    }
    b.line(xOfCycle(cycles), top, xOfCycle(cycles), bottom, black);
    b.end();
}

// A level other than '1' or '0' lies midway. In a lane whose top is 66, the three heights are 68
// for high, 84 for low and 76 for the rest.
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
        // Reaches from the level's line to the foot of the lane, 16 high.
        if (level == '1') b.box(xOfCycle(t), y, xOfCycle(end) - xOfCycle(t), top + laneHeight - y, highFill);
        b.line(xOfCycle(t), y, xOfCycle(end), y, level == 'z' ? floating : levelLine);
        // The upright at the start of a run, from the level of the cycle before; the first run has
        // none before it.
        if (t > 0) b.line(xOfCycle(t), levelY(wave.levels[t - 1], top), xOfCycle(t), y, levelLine);
        t = end;
    }
    b.end();
}

// Runs of one level, filled to a height in proportion to it (of four words, or eight in a
// joined FIFO), with the level written at each run.
void drawFifoLane(Builder& b, const std::vector<std::uint8_t>& levels, std::int64_t cycles, int top,
                  const std::string& name, const char* label) {
    b.begin("fifo", name + " " + label);
    const int bottom = top + laneHeight;
    // The scale is the highest level among the cycles shown, but no less than four, so that a
    // single word does not fill the lane.
    const int deepest = std::max<int>(4, levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end()));
    b.label(4, bottom - 4, label, textSize, black);
    for (std::int64_t t = 0; t < cycles;) {
        const std::uint8_t level = levels[static_cast<std::size_t>(t)];
        std::int64_t end = t + 1;
        while (end < cycles && levels[static_cast<std::size_t>(end)] == level) ++end;
        // Multiplied before the division, which would otherwise round most levels down to 0: level
        // 3 on a scale of 4 gives 16 * 3 / 4 = 12.
        const int height = (laneHeight - 2) * level / deepest;
        if (level > 0) b.box(xOfCycle(t), bottom - height, xOfCycle(end) - xOfCycle(t), height, fifoFill);
        // Level 0 is written too, though it has no box.
        b.label(xOfCycle(t) + 2, bottom - 4, std::to_string(level), pcTextSize, black);
        t = end;
    }
    b.line(xOfCycle(0), bottom, xOfCycle(cycles), bottom, black);
    b.end();
}

// The y of a label is its baseline, 4 above the foot of its line: the first stands at top + 12,
// the next at top + 28.
void drawLegend(Builder& b, const std::vector<std::string>& legend, int top, const std::string& name) {
    b.begin("timing", name + " timing");
    for (std::size_t i = 0; i < legend.size(); ++i)
        b.label(labelColumn, top + static_cast<int>(i + 1) * legendLineHeight - 4, legend[i], textSize, legendText);
    b.end();
}

std::string machineTitle(const SimMachineTrace& machine) {
    std::string title = simMachineName(machine.pio, machine.sm);
    if (machine.frequency > 0) title += ", " + cycleTimeText(machine.frequency) + " a cycle";
    return title;
}

// Returns the top for the next machine. A lane added here needs its height in machineHeight as
// well, through the count in rowsOf.
int drawMachine(Builder& b, const SimTrace& trace, std::int64_t cycles, const SimMachineTrace& machine,
                const MachineRows& rows, int top) {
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
    // The tuples hold pointers, so the lists of levels are not copied to choose between them.
    for (const auto& [shown, levels, fifo] : {std::tuple{rows.tx, &machine.txLevel, "TX FIFO"},
                                              std::tuple{rows.rx, &machine.rxLevel, "RX FIFO"}}) {
        if (!shown) continue;
        // Spreads the list of changes into one level for each shown cycle, which the lane's search
        // for runs expects.
        drawFifoLane(b, levelsOf(*levels, cycles), cycles, top, name, fifo);
        top += laneHeight + laneGap;
    }
    if (!rows.legend.empty()) {
        drawLegend(b, rows.legend, top, name);
        top += static_cast<int>(rows.legend.size()) * legendLineHeight + laneGap;
    }
    return top + machineGap;
}

// What the picture shows and how large it is, set in the drawing before a shape is drawn.
struct Layout {
    Shown shown;
    // One entry a machine, in the order of the trace; draw pairs the two by index.
    std::vector<MachineRows> rows;
};

// Runs before any drawing, because the SVG's first lines and the axis's grid lines need the final
// size. The legends made here are kept in the rows and drawn later.
Layout layoutOf(const SimTrace& trace, bool withTiming, Drawing& drawing) {
    Layout layout{shownCycles(trace), {}};
    int height = axisHeight;
    std::size_t widestLegend = 0;
    for (const SimMachineTrace& machine : trace.machines) {
        layout.rows.push_back(rowsOf(machine, withTiming));
        height += machineHeight(layout.rows.back());
        for (const std::string& line : layout.rows.back().legend) widestLegend = std::max(widestLegend, line.size());
    }
    const std::int64_t cycles = layout.shown.cycles;
    const bool cut = cycles < trace.cycles;
    // The wider of the lanes and the longest legend line. For 100 uncut cycles and a legend of 60
    // characters it is the larger of 1704 + 16 = 1720 and 104 + 480 = 584.
    drawing.width = std::max(xOfCycle(cycles) + (cut ? noteWidth : cycleWidth),
                             labelColumn + legendCharWidth * static_cast<int>(widestLegend));
    drawing.height = height;
    drawing.background = white;
    return layout;
}

void draw(Builder& b, const SimTrace& trace, const Layout& layout) {
    drawAxis(b, trace, layout.shown.cycles, b.height());
    int top = axisHeight;
    // Starts below the axis, as the height in layoutOf does, and each machine begins where the one
    // before it ended.
    for (std::size_t i = 0; i < trace.machines.size(); ++i)
        top = drawMachine(b, trace, layout.shown.cycles, trace.machines[i], layout.rows[i], top);
}

}  // namespace

SimPicture simulationPicture(const SimTrace& trace, bool withTiming) {
    SimPicture picture;
    const Layout layout = layoutOf(trace, withTiming, picture.drawing);
    // Each change of a lane adds a shape or two and a label at most, beside a few a lane
    // and the axis's: the drawing's lists are not moved as they grow.
    const auto shapes = static_cast<std::size_t>(layout.shown.changes + layout.shown.cycles / cyclesPerTick * 3 + 16);
    // For 50 changes in 100 cycles, shapes is 50 + 12 * 3 + 16 = 102. Lines get twice that, since
    // a change of a GPIO adds a level line and an upright.
    picture.drawing.boxes.reserve(shapes + 8 * trace.machines.size());
    picture.drawing.lines.reserve(2 * shapes + 40 * trace.machines.size());
    picture.drawing.labels.reserve(shapes + 40 * trace.machines.size());
    Builder b(picture);
    draw(b, trace, layout);
    return picture;
}

void writeSimulationSvg(const SimTrace& trace, const TextSink& sink) {
    SimPicture part;
    const Layout layout = layoutOf(trace, true, part.drawing);
    ChunkedText out(sink);
    putSvgStart(out, part.drawing);
    // Given the output, the Builder writes each part at its end, so the head must already be out
    // and only the closing tag is left to add.
    Builder b(part, &out);
    draw(b, trace, layout);
    out.put("</svg>\n");
}

// Uses the same putPart as the direct route, so a picture made with timing from the same trace has
// the same groups in the same order.
void writeSvg(const SimPicture& picture, const TextSink& sink) {
    ChunkedText out(sink);
    putSvgStart(out, picture.drawing);
    for (const PicturePart& part : picture.parts) putPart(out, picture.drawing, part);
    out.put("</svg>\n");
}

std::string svgOf(const SimPicture& picture) {
    std::string svg;
    writeSvg(picture, [&](std::string_view piece) { svg.append(piece); });
    return svg;
}

}  // namespace corvane
