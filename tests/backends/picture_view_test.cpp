#include "backends/picture/picture_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

TEST(PictureView, LinesAreCutToTheView) {
    const Span view{0, 99, 0, 49};
    struct Case {
        Drawing::Line line;
        std::optional<std::vector<int>> inside;  // x1, y1, x2, y2
    };
    const Case cases[] = {
        {{10, 10, 20, 10}, std::vector<int>{10, 10, 20, 10}},           // inside: unchanged
        {{-1000000, 5, 1600000, 5}, std::vector<int>{0, 5, 99, 5}},     // far ends cut
        {{50, -100, 50, 100}, std::vector<int>{50, 0, 50, 49}},         // vertical, both ends out
        {{-10, -10, 110, 110}, std::vector<int>{0, 0, 49, 49}},         // diagonal, leaves by the bottom
        {{200, 5, 300, 5}, std::nullopt},                               // right of the view
        {{-20, 60, 120, 60}, std::nullopt},                             // below it
    };
    for (const Case& c : cases) {
        const std::optional<Drawing::Line> cut = clippedLine(c.line, view);
        ASSERT_EQ(cut.has_value(), c.inside.has_value()) << c.line.x1 << "," << c.line.y1;
        if (cut) {
            EXPECT_EQ((std::vector<int>{cut->x1, cut->y1, cut->x2, cut->y2}), *c.inside);
        }
    }
}

TEST(PictureView, BarsOnlyWhereTheDrawingIsLarger) {
    struct Case {
        int drawingWidth, drawingHeight;
        bool horizontal, vertical;
    };
    // A pane of 200 x 100 with bars 15 pixels thick.
    const Case cases[] = {
        {200, 100, false, false}, {201, 50, true, false}, {150, 101, false, true},
        {201, 90, true, true},    // the horizontal bar leaves 85 pixels, too few for 90
        {190, 101, true, true},   // the vertical bar leaves 185 pixels, too few for 190
        {185, 85, false, false},
    };
    for (const Case& c : cases) {
        PictureView view{0, 0, 200, 100, {}};
        view.drawing.width = c.drawingWidth;
        view.drawing.height = c.drawingHeight;
        const PaneLayout layout = paneLayout(view, 15, 15);
        EXPECT_EQ(layout.horizontalBar, c.horizontal) << c.drawingWidth << "x" << c.drawingHeight;
        EXPECT_EQ(layout.verticalBar, c.vertical) << c.drawingWidth << "x" << c.drawingHeight;
        EXPECT_EQ(layout.viewWidth, 200 - (c.vertical ? 15 : 0));
        EXPECT_EQ(layout.viewHeight, 100 - (c.horizontal ? 15 : 0));
    }
}

// The index gives what a scan of every primitive gives, in drawing order.
TEST(PictureView, VisiblePrimitivesAreThoseThatMeetTheView) {
    std::vector<Drawing::Line> lines;
    for (int i = 0; i < 2000; ++i) lines.push_back({(i * 37) % 20000, i % 50, (i * 37) % 20000 + i % 300, i % 50, {}});
    lines.push_back({0, 10, 1600000, 10, {}});  // one long line
    const ColumnIndex index = columnIndexOf(lines);
    for (const Span& view : {Span{0, 99, 0, 49}, Span{5000, 5999, 0, 20}, Span{19900, 30000, 30, 49}}) {
        std::vector<std::size_t> scanned;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (meets(spanOf(lines[i]), view)) scanned.push_back(i);
        EXPECT_EQ(visiblePrimitives(lines, index, view), scanned);
    }
}

}  // namespace
}  // namespace corvane
