#include "backends/fltk/fltk_ui.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/picture/picture_view.h"

namespace corvane {
namespace {

// Set by the X error handler while a window is being made.
bool windowCreationFailed = false;

int noteCreationError(Display*, XErrorEvent*) {
    windowCreationFailed = true;
    return 0;
}

// "Courier New" as fontconfig resolves it (Liberation Mono is its metric twin); the
// default fixed font when no fixed-width font answers to that name. None when
// fontconfig offers no font at all: FLTK would end the process at the first text.
std::optional<Fl_Font> reportFont() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Courier New"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return std::nullopt;
    int spacing = FC_PROPORTIONAL;
    bool fixedWidth = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
    FcPatternDestroy(match);
    if (!fixedWidth) return FL_COURIER;
    Fl::set_font(FL_FREE_FONT, " Courier New");  // the leading space asks for the regular style
    return FL_FREE_FONT;
}

// Sizes are given in points at 96 dots per inch; FLTK sizes fonts in pixels.
Fl_Fontsize pixelsOfPoints(int points) { return static_cast<Fl_Fontsize>((points * 96 + 36) / 72); }

Fl_Color flColor(const Rgb& rgb) {
    return fl_rgb_color(static_cast<uchar>(rgb.r), static_cast<uchar>(rgb.g), static_cast<uchar>(rgb.b));
}

// The text buffer of a view: its lines apart by "\n", without a last line end. The
// buffer takes its whole size at once, so that a long report is copied only into it.
std::unique_ptr<Fl_Text_Buffer> viewBuffer(std::string_view text) {
    auto buffer = std::make_unique<Fl_Text_Buffer>(static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
    buffer->canUndo(0);
    std::string line;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (start > 0) buffer->append("\n");
        line.assign(text.substr(start, end - start));
        buffer->append(line.c_str());
        start = end + 2;
    }
    return buffer;
}

constexpr int wheelStep = 48;  // pixels per notch of the mouse wheel
void redrawPane(Fl_Widget* bar, void*) { bar->parent()->redraw(); }

// The picture: the part of the drawing that the scroll bars select, drawn from the
// primitives that meet it. No widget is larger than the pane, however large the
// drawing, since X11 coordinates have 16 bits.
class PicturePane : public Fl_Group {
public:
    PicturePane(const PictureView& view, Fl_Font font)
        : Fl_Group(view.x, view.y, view.width, view.height),
          drawing_(view.drawing),
          font_(font),
          layout_(paneLayout(view, Fl::scrollbar_size(), Fl::scrollbar_size())),
          boxes_(columnIndexOf(view.drawing.boxes)),
          lines_(columnIndexOf(view.drawing.lines)),
          labels_(columnIndexOf(view.drawing.labels)) {
        if (layout_.horizontalBar) {
            horizontal_ = new Fl_Scrollbar(x(), y() + layout_.viewHeight, layout_.viewWidth, Fl::scrollbar_size());
            horizontal_->type(FL_HORIZONTAL);
            horizontal_->value(0, layout_.viewWidth, 0, drawing_.width);
        }
        if (layout_.verticalBar) {
            vertical_ = new Fl_Scrollbar(x() + layout_.viewWidth, y(), Fl::scrollbar_size(), layout_.viewHeight);
            vertical_->value(0, layout_.viewHeight, 0, drawing_.height);
        }
        for (Fl_Scrollbar* bar : {horizontal_, vertical_}) {
            if (bar == nullptr) continue;
            bar->linesize(wheelStep);
            bar->callback(redrawPane);
        }
        end();
    }

    void draw() override {
        if (damage() & ~FL_DAMAGE_CHILD) drawPicture();
        if (horizontal_ != nullptr && vertical_ != nullptr)
            fl_rectf(x() + layout_.viewWidth, y() + layout_.viewHeight, w() - layout_.viewWidth,
                     h() - layout_.viewHeight, FL_BACKGROUND_COLOR);
        draw_children();
    }

    // The wheel scrolls down, or across a drawing that is only wider than the pane.
    int handle(int event) override {
        if (Fl_Group::handle(event) != 0) return 1;  // a bar under the pointer took it
        if (event != FL_MOUSEWHEEL) return 0;
        Fl_Scrollbar* bar = Fl::event_dy() != 0 ? (vertical_ != nullptr ? vertical_ : horizontal_) : horizontal_;
        const int notches = Fl::event_dy() != 0 ? Fl::event_dy() : Fl::event_dx();
        if (bar == nullptr || notches == 0) return 0;
        bar->value(static_cast<int>(bar->clamp(bar->value() + notches * wheelStep)));
        redraw();
        return 1;
    }

private:
    void drawPicture() {
        const int left = horizontal_ != nullptr ? horizontal_->value() : 0;
        const int top = vertical_ != nullptr ? vertical_->value() : 0;
        const Span view{left, left + layout_.viewWidth - 1, top, top + layout_.viewHeight - 1};
        const int dx = x() - left, dy = y() - top;  // from the drawing to the window
        fl_push_clip(x(), y(), layout_.viewWidth, layout_.viewHeight);
        fl_rectf(x(), y(), layout_.viewWidth, layout_.viewHeight, flColor(drawing_.background));
        for (std::size_t i : visiblePrimitives(drawing_.boxes, boxes_, view)) {
            const Span box = intersection(spanOf(drawing_.boxes[i]), view);
            fl_rectf(box.left + dx, box.top + dy, box.right - box.left + 1, box.bottom - box.top + 1,
                     flColor(drawing_.boxes[i].fill));
        }
        for (std::size_t i : visiblePrimitives(drawing_.lines, lines_, view)) {
            const std::optional<Drawing::Line> line = clippedLine(drawing_.lines[i], view);
            if (!line) continue;
            fl_color(flColor(line->colour));
            fl_line(line->x1 + dx, line->y1 + dy, line->x2 + dx, line->y2 + dy);
        }
        for (std::size_t i : visiblePrimitives(drawing_.labels, labels_, view)) {
            const Drawing::Label& label = drawing_.labels[i];
            fl_font(font_, label.pixelSize);
            fl_color(flColor(label.colour));
            fl_draw(label.text.c_str(), label.x + dx, label.y + dy);
        }
        fl_pop_clip();
    }

    const Drawing& drawing_;
    Fl_Font font_;
    PaneLayout layout_;
    ColumnIndex boxes_, lines_, labels_;
    Fl_Scrollbar* horizontal_ = nullptr;  // none where the drawing fits; owned by the pane
    Fl_Scrollbar* vertical_ = nullptr;
};

// FLTK closes a window on Escape too; these windows close only through the close box.
void closeOnlyOnRequest(Fl_Widget* window, void*) {
    if (Fl::event() == FL_CLOSE) window->hide();
}

// show() reports nothing itself: an X error while the window is made means it does not
// exist.
bool createWindow(Fl_Window& window) {
    XSync(fl_display, False);
    windowCreationFailed = false;
    XErrorHandler previous = XSetErrorHandler(noteCreationError);
    window.show();
    XSync(fl_display, False);
    XSetErrorHandler(previous);
    if (windowCreationFailed && window.shown()) window.hide();
    return !windowCreationFailed && window.shown();
}

}  // namespace

bool FltkUserInterface::displayOpen() {
    if (display_ == DisplayState::Unopened) {
        std::optional<Fl_Font> font = reportFont();
        // Opened here rather than by FLTK, which ends the process when it cannot connect.
        Display* display = font ? XOpenDisplay(nullptr) : nullptr;
        if (display != nullptr) {
            fl_open_display(display);
            font_ = *font;
            display_ = DisplayState::Open;
        } else {
            display_ = DisplayState::Failed;
        }
    }
    return display_ == DisplayState::Open;
}

bool FltkUserInterface::showReportWindow(const ReportWindow& report) {
    if (report.width <= 0 || report.height <= 0 || !displayOpen()) return false;
    // The buffers outlive the window, whose views refer to them.
    std::vector<std::unique_ptr<Fl_Text_Buffer>> buffers;
    Fl_Double_Window window(report.width, report.height);
    window.copy_label(report.title.c_str());
    for (const TextView& view : report.views) {
        auto* display = new Fl_Text_Display(view.x, view.y, view.width, view.height);  // owned by the window
        buffers.push_back(viewBuffer(view.content));
        display->buffer(buffers.back().get());
        display->box(FL_FLAT_BOX);  // a frame would leave the 22-pixel banner too low for its line
        display->textfont(font_);
        display->textsize(pixelsOfPoints(view.pointSize));
        fl_font(font_, display->textsize());
        if (view.height < 2 * fl_height()) display->scrollbar_width(0);  // one line high: the banner
        display->textcolor(flColor(view.text));
        if (view.background) display->color(flColor(*view.background));
        if (view.wrap) display->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    }
    if (report.picture) new PicturePane(*report.picture, font_);  // owned by the window
    window.end();
    int screenX = 0, screenY = 0, screenWidth = 0, screenHeight = 0;
    Fl::screen_xywh(screenX, screenY, screenWidth, screenHeight, 0);
    window.position(screenX + (screenWidth - report.width) / 2, screenY + (screenHeight - report.height) / 2);
    window.callback(closeOnlyOnRequest);
    if (!createWindow(window)) return false;
    while (window.shown()) Fl::wait();
    return true;
}

bool FltkUserInterface::showInformation(const std::string& title, const std::string& text) {
    if (!displayOpen()) return false;
    fl_message_title(title.c_str());
    fl_message("%s", text.c_str());
    return true;
}

std::optional<DisplaySize> FltkUserInterface::primaryDisplaySize() {
    if (!displayOpen()) return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    Fl::screen_xywh(x, y, width, height, 0);
    return DisplaySize{width, height};
}

}  // namespace corvane
