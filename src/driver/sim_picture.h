// The simulation as a picture: for each machine a PC lane, one lane per GPIO, a lane for
// each FIFO that holds a word at some point and, in Corvane-sim.svg, its timing as a
// legend, under a cycle (and time) axis; drawn in the check window (whose report shows the
// timing above it) and written as Corvane-sim.svg.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pio/sim.h"
#include "pio/sim_text.h"
#include "platform/platform.h"

namespace corvane {

// A part of the picture, by the ranges of the drawing's boxes, lines and labels it holds.
struct PicturePart {
    std::string kind;  // "axis", "heading", "pc", "gpio", "fifo" or "timing"
    std::string name;  // e.g. "PIO 0 SM 1 GPIO5"
    std::size_t boxes[2] = {0, 0}, lines[2] = {0, 0}, labels[2] = {0, 0};
};

struct SimPicture {
    Drawing drawing;
    std::vector<PicturePart> parts;
};

SimPicture simulationPicture(const SimTrace& trace, bool withTiming = false);
// The picture as an SVG document, one group a part.
void writeSvg(const SimPicture& picture, const TextSink& sink);
std::string svgOf(const SimPicture& picture);
// Corvane-sim.svg: the picture with the timing, as svgOf gives it, drawn straight into
// the document a part at a time, so that no drawing of all its shapes is held.
void writeSimulationSvg(const SimTrace& trace, const TextSink& sink);

}  // namespace corvane
