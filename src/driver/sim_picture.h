// The simulation as a picture: one lane per GPIO and a PC lane for each machine, under a
// cycle (and time) axis; drawn in the check window and written as Corvane-sim.svg.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pio/sim.h"
#include "platform/platform.h"

namespace corvane {

// A part of the picture, by the ranges of the drawing's boxes, lines and labels it holds.
struct PicturePart {
    std::string kind;  // "axis", "heading", "pc" or "gpio"
    std::string name;  // e.g. "PIO 0 SM 1 GPIO5"
    std::size_t boxes[2] = {0, 0}, lines[2] = {0, 0}, labels[2] = {0, 0};
};

struct SimPicture {
    Drawing drawing;
    std::vector<PicturePart> parts;
};

SimPicture simulationPicture(const SimTrace& trace);
// The picture as an SVG document, one group a part.
std::string svgOf(const SimPicture& picture);

}  // namespace corvane
