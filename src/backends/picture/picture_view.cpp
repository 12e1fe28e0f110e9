#include "backends/picture/picture_view.h"

#include <cmath>

namespace corvane {

bool meets(const Span& a, const Span& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Span intersection(const Span& a, const Span& b) {
    return {std::max(a.left, b.left), std::min(a.right, b.right), std::max(a.top, b.top), std::min(a.bottom, b.bottom)};
}

Span spanOf(const Drawing::Box& box) { return {box.x, box.x + box.width - 1, box.y, box.y + box.height - 1}; }

Span spanOf(const Drawing::Line& line) {
    return {std::min(line.x1, line.x2), std::max(line.x1, line.x2), std::min(line.y1, line.y2),
            std::max(line.y1, line.y2)};
}

Span spanOf(const Drawing::Label& label) {
    const auto characters = std::count_if(label.text.begin(), label.text.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    const int size = label.pixelSize;
    return {label.x - size / 4, label.x + static_cast<int>(characters) * size, label.y - size, label.y + size / 2};
}

// Liang-Barsky clipping against the view's four sides.
std::optional<Drawing::Line> clippedLine(const Drawing::Line& line, const Span& view) {
    const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
    double enter = 0, leave = 1;
    const double sides[4][2] = {{-dx, static_cast<double>(line.x1) - view.left},
                                {dx, static_cast<double>(view.right) - line.x1},
                                {-dy, static_cast<double>(line.y1) - view.top},
                                {dy, static_cast<double>(view.bottom) - line.y1}};
    for (const auto& [towards, room] : sides) {
        if (towards == 0) {
            if (room < 0) return std::nullopt;
            continue;
        }
        const double at = room / towards;
        if (towards < 0) enter = std::max(enter, at);
        else leave = std::min(leave, at);
    }
    if (enter > leave) return std::nullopt;
    auto along = [](int from, double delta, double at) { return from + static_cast<int>(std::lround(delta * at)); };
    return Drawing::Line{along(line.x1, dx, enter), along(line.y1, dy, enter), along(line.x1, dx, leave),
                         along(line.y1, dy, leave), line.colour};
}

PaneLayout paneLayout(const PictureView& view, int barWidth, int barHeight) {
    bool horizontal = view.drawing.width > view.width, vertical = view.drawing.height > view.height;
    if (horizontal && !vertical) vertical = view.drawing.height > view.height - barHeight;
    if (vertical && !horizontal) horizontal = view.drawing.width > view.width - barWidth;
    return {std::max(0, view.width - (vertical ? barWidth : 0)), std::max(0, view.height - (horizontal ? barHeight : 0)),
            horizontal, vertical};
}

}  // namespace corvane
