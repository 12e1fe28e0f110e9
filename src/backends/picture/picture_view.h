// The geometry of a picture pane that both window backends share: which of a drawing's
// primitives reach the part in view, the part of a long line inside it, and which scroll
// bars the pane needs. Pure functions of the drawing and the view.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace corvane {

// Primitives wider than this are looked at on every repaint rather than by column, so
// that one long line does not widen the search for all the others.
inline constexpr int wideSpan = 4096;

// A rectangle of the drawing by its first and last pixels.
struct Span {
    int left = 0, right = -1, top = 0, bottom = -1;
};

bool meets(const Span& a, const Span& b);
Span intersection(const Span& a, const Span& b);

Span spanOf(const Drawing::Box& box);
Span spanOf(const Drawing::Line& line);
// A label's glyphs are narrower than its pixel size and reach below the baseline by less
// than half of it; the span errs on the large side.
Span spanOf(const Drawing::Label& label);

// The primitives of one kind by their left edges, so that a repaint looks only at those
// that can reach into the view.
struct ColumnIndex {
    std::vector<int> lefts;               // ascending
    std::vector<std::size_t> primitives;  // their indices, in the order of lefts
    int widest = 0;                       // of the spans indexed by column
    std::vector<std::size_t> wide;        // wider than wideSpan
};

template <class Primitive>
ColumnIndex columnIndexOf(const std::vector<Primitive>& primitives) {
    ColumnIndex index;
    std::vector<std::pair<int, std::size_t>> byLeft;
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        const Span span = spanOf(primitives[i]);
        if (span.right - span.left > wideSpan) {
            index.wide.push_back(i);
            continue;
        }
        byLeft.emplace_back(span.left, i);
        index.widest = std::max(index.widest, span.right - span.left);
    }
    std::sort(byLeft.begin(), byLeft.end());
    for (const auto& [left, i] : byLeft) {
        index.lefts.push_back(left);
        index.primitives.push_back(i);
    }
    return index;
}

// The indices of the primitives that meet the view, in drawing order.
template <class Primitive>
std::vector<std::size_t> visiblePrimitives(const std::vector<Primitive>& primitives, const ColumnIndex& index,
                                           const Span& view) {
    std::vector<std::size_t> visible;
    const auto first = std::lower_bound(index.lefts.begin(), index.lefts.end(), view.left - index.widest);
    const auto last = std::upper_bound(first, index.lefts.end(), view.right);
    for (auto left = first; left != last; ++left) {
        const std::size_t i = index.primitives[static_cast<std::size_t>(left - index.lefts.begin())];
        if (meets(spanOf(primitives[i]), view)) visible.push_back(i);
    }
    for (std::size_t i : index.wide)
        if (meets(spanOf(primitives[i]), view)) visible.push_back(i);
    std::sort(visible.begin(), visible.end());
    return visible;
}

// The part of the line inside the view, so that the window system is never given the far
// coordinates of a long line; none when it misses the view.
std::optional<Drawing::Line> clippedLine(const Drawing::Line& line, const Span& view);

// Which scroll bars the pane needs: one where the drawing is larger than the pane, and
// the other too where the first one's room leaves too little.
struct PaneLayout {
    int viewWidth = 0, viewHeight = 0;
    bool horizontalBar = false, verticalBar = false;
};

PaneLayout paneLayout(const PictureView& view, int barWidth, int barHeight);

}  // namespace corvane
