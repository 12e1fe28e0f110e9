/*
 * Turns the outcome of a run into windows: the fatal error text, the PIO check report with its
 * banner and optional waveform, and the debug log. Each is put together as a ReportWindow holding
 * TextViews and handed to showReport, which tries the window backend first and the console when
 * that declines. The PIO check and debug log texts are read from the run's data folder, so those
 * files must be complete before their windows are asked for. Showing the PIO check also uses up
 * run state: the output text, the collected diagnostics and the error count.
 */
#include "driver/report_windows.h"

#include <algorithm>
#include <utility>

#include "core/fatal.h"
#include "core/text.h"
#include "driver/sim_picture.h"
#include "preproc/run.h"

namespace corvane {
namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr int pictureGap = 4;  // between the report and the waveform below it
constexpr int scrollBarRoom = 20;

// Every line is ended, the last one too, so {"a", "b"} becomes "a\r\nb\r\n" and more text can be
// appended directly.
std::string textOfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append(lineEnd);
    return text;
}

std::string pioCheckTitle(const Run& run) {
    if (!run.state.pioCheckMode) return {};
    return "PIO Check Output - (V" + run.state.versionText + ")    *** Select And CTRL+C To copy To clipboard ***";
}

TextView pioCheckBanner(const Run& run, int width) {
    std::int64_t errors = run.state.pioErrorCount;
    std::string line = errors == 0 ? std::string(34, ' ') + "!!!!!!!  No errors !!!!!!"
                                   : std::string(22, ' ') + "!!!!!!!  " + std::to_string(errors) +
                                         " error(s) to be resolved  !!!!!!";
    // The banner spans y 3 to 25, exactly where the report view of showPioCheckWindow begins;
    // changing its height means moving that view as well.
    return {.x = 3, .y = 3, .width = width - 8, .height = 22, .pointSize = 11,
            .background = errors == 0 ? Rgb{0, 255, 0} : Rgb{227, 127, 127}, .wrap = true,
            .content = line + std::string(lineEnd)};
}

ReportWindow fatalWindow(const Run& run, const std::string& message) {
    const std::string dashes(52, '-');
    std::vector<std::string> lines{"Corvane version " + run.state.versionText,
                                   "---------------Fatal Error ------------------------", ""};
    // The message is split and joined again by textOfLines, so its lines end like the fixed ones
    // around them.
    forEachCrLfLine(message, [&](std::string_view line) { lines.emplace_back(line); });
    lines.insert(lines.end(), {"", dashes, "Close this window and resolve the error to continue.", dashes});
    TextView view{.x = 10, .y = 10, .width = 600, .height = 700, .pointSize = 10,
                  .background = Rgb{255, 255, 0}, .wrap = true, .content = textOfLines(lines)};
    return {WindowKind::FatalError, "Corvane Fatal Error !!! ", 620, 720, {view}, {}, {}, {}};
}

// The display of the window backend, else the console's.
DisplaySize primaryDisplaySize(Platform& platform) {
    if (std::optional<DisplaySize> size = platform.ui.primaryDisplaySize()) return *size;
    return platform.console.primaryDisplaySize().value_or(DisplaySize{});
}

// The waveform takes the lower part of the report view's place: as much as it needs,
// with room for a scroll bar, up to half.
void addSimulationPicture(ReportWindow& window, const SimTrace& simulation) {
    // The last view is the one that shrinks, so the report must already have been added behind the
    // banner.
    TextView& report = window.views.back();
    Drawing drawing = simulationPicture(simulation).drawing;
    // For a report 618 high at y 25 and a drawing 100 high, the picture takes min(309, 124) = 124.
    // The report keeps 494, and the picture starts at 523 with height 120, ending at 643 where the
    // report ended before.
    const int pictureHeight = std::min(report.height / 2, drawing.height + pictureGap + scrollBarRoom);
    report.height -= pictureHeight;
    window.picture = PictureView{report.x, report.y + report.height + pictureGap, report.width,
                                 pictureHeight - pictureGap, std::move(drawing)};
}

}  // namespace

void showReport(Platform& platform, const ReportWindow& window) {
    if (!platform.ui.showReportWindow(window)) platform.console.showReportWindow(window);
}

void showInformationBox(Platform& platform, const std::string& title, const std::string& text) {
    if (!platform.ui.showInformation(title, text)) platform.console.showInformation(title, text);
}

void showFatalReport(Run& run, const std::string& message, const std::string& diagnostic,
                     const std::string& consoleHint) {
    ReportWindow window = fatalWindow(run, message);
    // The diagnostics are copied here and stay in the run, unlike in showPioCheckWindow, which
    // takes them out.
    window.diagnostics = run.diagnostics.text + diagnostic;
    window.consoleHint = consoleHint;
    showReport(run.platform, window);
}

// The report goes into the window as it was read, behind its byte-order mark: a long
// report is neither split into lines nor copied.
void showPioCheckWindow(Run& run, const std::optional<SimTrace>& simulation) {
    DisplaySize display = primaryDisplaySize(run.platform);
    // The width is capped at 1024 and the height leaves 120 of the display free: 1920 by 1080
    // gives a window of 1024 by 960.
    int width = display.width < 1024 ? display.width : 1024;
    int height = display.height - 120;
    std::string path = run.state.dataFolder + errorFileName;
    // The output is delivered: the report is read into its room, whose pages the run has
    // already, rather than into as many new ones.
    FileContent report = run.platform.files.readFileInto(path, std::move(run.state.outputText));
    if (!report.read) reportFatal("Failed to read file " + path + withReason(report.failure));
    // The mark is cut off in place, which keeps the buffer; without a mark the difference is 0 and
    // nothing is erased.
    report.bytes.erase(0, report.bytes.size() - withoutByteOrderMark(report.bytes).size());

    TextView view{.x = 3, .y = 25, .width = width - 8, .height = height - 30, .pointSize = 11,
                  .background = Rgb{255, 255, 207}, .wrap = false, .content = std::move(report.bytes)};
    ReportWindow window{WindowKind::PioCheck, pioCheckTitle(run), width, height, {pioCheckBanner(run, width)}, {}, {}, {}};
    // Moved in separately, because an initializer list would copy the view and its whole text.
    window.views.push_back(std::move(view));
    if (simulation) addSimulationPicture(window, *simulation);
    window.diagnostics = std::exchange(run.diagnostics.text, {});
    showReport(run.platform, window);
    // Reset only now, since the banner has read the count while the window was built.
    run.state.pioErrorCount = 0;
}

void showDebugLogWindow(Run& run) {
    std::string path = run.state.dataFolder + debugLogName;
    FileContent log = run.platform.files.readFile(path);
    if (!log.read) reportFatal("Failed to created file " + path + withReason(log.failure));

    std::string text = textOfLines({"Corvane version " + run.state.versionText, path + " Opened"});
    // The log follows two heading lines, so a byte-order mark left on it would land in the middle
    // of the text.
    text.append(withoutByteOrderMark(log.bytes));
    TextView view{.x = 3, .y = 10, .width = 980, .height = 760, .pointSize = 10, .background = std::nullopt,
                  .wrap = true, .content = std::move(text)};
    ReportWindow window{WindowKind::DebugLog, "Corvane Debug Log", 1000, 768, {}, {}, {}, {}};
    window.views.push_back(std::move(view));
    showReport(run.platform, window);
}

}  // namespace corvane
