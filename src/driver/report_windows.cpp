#include "driver/report_windows.h"

#include "driver/fatal.h"
#include "driver/run.h"
#include "platform/console.h"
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
    std::int64_t errors = run.state.pioErrorCount;
    std::string line = errors == 0 ? std::string(34, ' ') + "!!!!!!!  No errors !!!!!!"
                                   : std::string(22, ' ') + "!!!!!!!  " + std::to_string(errors) +
                                         " error(s) to be resolved  !!!!!!";
    return {.x = 3, .y = 3, .width = width - 8, .height = 22, .pointSize = 11,
            .background = errors == 0 ? Rgb{0, 255, 0} : Rgb{227, 127, 127}, .wrap = true, .lines = {line}};
}

}  // namespace

void showPioCheckWindow(Run& run) {
    DisplaySize display = run.platform.ui.primaryDisplaySize();
    int width = display.width < 1024 ? display.width : 1024;
    int height = display.height - 120;
    std::string path = run.state.dataFolder + "PasmErrors.txt";
    std::optional<std::string> report = run.platform.files.readFile(path);
    if (!report) reportFatal(run, "Failed to read file " + path);

    TextView view{.x = 3, .y = 25, .width = width - 8, .height = height - 30, .pointSize = 11,
                  .background = Rgb{255, 255, 207}, .wrap = false, .lines = linesOf(*report)};
    ReportWindow window{WindowKind::PioCheck, pioCheckTitle(run), width, height, {pioCheckBanner(run, width), view}};
    showReportWindowOrConsole(run.platform.ui, window);
    run.state.pioErrorCount = 0;
}

void showDebugLogWindow(Run& run) {
    run.files.debugLog.reset();
    std::string path = run.state.dataFolder + "Corvane.txt";
    std::optional<std::string> log = run.platform.files.readFile(path);
    if (!log) reportFatal(run, "Failed to created file " + path);

    std::vector<std::string> lines{"Corvane version " + run.state.versionText, path + " Opened"};
    for (std::string& line : linesOf(*log)) lines.push_back(std::move(line));
    TextView view{.x = 3, .y = 10, .width = 980, .height = 760, .pointSize = 10, .background = std::nullopt,
                  .wrap = true, .lines = std::move(lines)};
    showReportWindowOrConsole(run.platform.ui, {WindowKind::DebugLog, "Corvane Debug Log", 1000, 768, {view}});
}

}  // namespace corvane
