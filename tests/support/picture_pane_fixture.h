// What the picture pane tests of both window backends show: a report window with a pane,
// and its drawings.
#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"
#include "support/polling.h"

namespace corvane::pane {

using corvane::test::pollUntil;

constexpr Rgb background{10, 20, 30}, red{230, 0, 0}, green{0, 200, 0}, blue{0, 0, 240}, white{255, 255, 255},
    yellow{250, 200, 0};
constexpr int windowWidth = 440, windowHeight = 350;
constexpr int paneX = 20, paneY = 80, paneWidth = 400, paneHeight = 250;
constexpr int longWidth = 1'600'000;  // wider than a 16-bit window coordinate reaches


inline ReportWindow reportWith(Drawing drawing, const std::string& title) {
    ReportWindow report;
    report.kind = WindowKind::PioCheck;
    report.title = title;
    report.width = windowWidth;
    report.height = windowHeight;
    TextView text;
    text.width = windowWidth;
    text.height = 60;
    text.content = "report\r\n";
    report.views.push_back(text);
    report.picture = PictureView{paneX, paneY, paneWidth, paneHeight, std::move(drawing)};
    return report;
}

inline Drawing plainDrawing(int width, int height) {
    Drawing drawing;
    drawing.width = width;
    drawing.height = height;
    drawing.background = background;
    return drawing;
}

// Boxes near both ends and one reaching in from the left of the view scrolled to the end
// (whose left edge is farLeft), a line across the whole drawing, one down it, a label.
inline Drawing longDrawing(int farLeft) {
    Drawing drawing = plainDrawing(longWidth, 1000);
    drawing.boxes = {{10, 40, 60, 40, red},
                     {100, 150, 200, 60, white},
                     {longWidth - 120, 40, 100, 40, blue},
                     {farLeft - 50, 200, 80, 20, red}};
    drawing.lines = {{0, 120, longWidth - 1, 120, green}, {30, 0, 30, 999, green}};
    drawing.labels = {{110, 195, "MMMM", 30, yellow}};
    return drawing;
}

}  // namespace corvane::pane
