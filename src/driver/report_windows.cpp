#include "driver/report_windows.h"

#include "driver/fatal.h"
#include "driver/run.h"
#include "preproc/text.h"

namespace corvane {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    text = withoutByteOrderMark(text);
    for (std::size_t pos = 0; nextLine(text, pos, line);) lines.push_back(line);
    return lines;
}

std::string pioCheckTitle(const Run& run) {
    if (!run.state.pioCheckMode) return {};
    return "PIO Check Output - (V" + run.state.versionText + ")    *** Select And CTRL+C To copy To clipboard ***";
}

TextView pioCheckBanner(const Run& run, int width) {
    TextView banner;
    banner.x = 3;
    banner.y = 3;
    banner.width = width - 8;
    banner.height = 22;
    banner.pointSize = 11;
    banner.wrap = true;
    std::int64_t errors = run.state.pioErrorCount;
    if (errors == 0) {
        banner.background = Rgb{0, 255, 0};
        banner.lines = {std::string(34, ' ') + "!!!!!!!  No errors !!!!!!"};
    } else {
        banner.background = Rgb{227, 127, 127};
        banner.lines = {std::string(22, ' ') + "!!!!!!!  " + std::to_string(errors) + " error(s) to be resolved  !!!!!!"};
    }
    return banner;
}

}  // namespace

void showPioCheckWindow(Run& run) {
    DisplaySize display = run.platform.ui.primaryDisplaySize();
    int width = display.width < 1024 ? display.width : 1024;
    int height = display.height - 120;
    std::string path = run.state.dataFolder + "PasmErrors.txt";
    std::optional<std::string> report = run.platform.files.readFile(path);
    if (!report) reportFatal(run, "Failed to read file " + path);

    TextView view;
    view.x = 3;
    view.y = 25;
    view.width = width - 8;
    view.height = height - 30;
    view.pointSize = 11;
    view.background = Rgb{255, 255, 207};
    view.lines = linesOf(*report);
    ReportWindow window{WindowKind::PioCheck, pioCheckTitle(run), width, height, {pioCheckBanner(run, width), view}};
    if (run.platform.ui.showReportWindow(window)) run.state.pioErrorCount = 0;
}

void showDebugLogWindow(Run& run) {
    run.files.debugLog.reset();
    std::string path = run.state.dataFolder + "Corvane.txt";
    std::optional<std::string> log = run.platform.files.readFile(path);
    if (!log) reportFatal(run, "Failed to created file " + path);

    TextView view;
    view.x = 3;
    view.y = 10;
    view.width = 980;
    view.height = 760;
    view.pointSize = 10;
    view.wrap = true;
    view.lines = {"Corvane version " + run.state.versionText, path + " Opened"};
    for (std::string& line : linesOf(*log)) view.lines.push_back(std::move(line));
    run.platform.ui.showReportWindow({WindowKind::DebugLog, "Corvane Debug Log", 1000, 768, {view}});
}

}  // namespace corvane
