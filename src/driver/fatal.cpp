#include "driver/fatal.h"

#include "driver/run.h"
#include "platform/console.h"

#include <iostream>

namespace corvane {
namespace {

std::vector<std::string> messageLines(const std::string& message) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = message.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(message.substr(start, end - start));
    if (start < message.size() || lines.empty()) lines.push_back(message.substr(start));
    return lines;
}

ReportWindow fatalWindow(const Run& run, const std::string& message) {
    const std::string dashes(52, '-');
    TextView view;
    view.x = 10;
    view.y = 10;
    view.width = 600;
    view.height = 700;
    view.pointSize = 10;
    view.background = Rgb{255, 255, 0};
    view.wrap = true;
    view.lines = {"Corvane version " + run.state.versionText,
                  "---------------Fatal Error ------------------------", ""};
    for (std::string& line : messageLines(message)) view.lines.push_back(std::move(line));
    view.lines.insert(view.lines.end(), {"", dashes, "Close this window and resolve the error to continue.", dashes});
    return {WindowKind::FatalError, "Corvane Fatal Error !!! ", 620, 720, {view}};
}

}  // namespace

void reportFatal(Run& run, const std::string& message) {
    ReportWindow window = fatalWindow(run, message);
    if (!run.platform.ui.showReportWindow(window)) {
        ConsoleUserInterface console(std::cout, std::cerr);
        console.showReportWindow(window);
    }
    throw FatalStop{};
}

}  // namespace corvane
