/*
 * Turns a fatal message into a report window and then unwinds the run with an exception. The
 * message is split at CR LF and framed by the version, a heading and a closing hint.
 */
#include "driver/fatal.h"

#include "driver/run.h"
#include "platform/console.h"

namespace corvane {
namespace {

std::vector<std::string> messageLines(const std::string& message) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = message.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(message.substr(start, end - start));
    // Text after the last CR LF is a line of its own, but a final CR LF adds none: "a\r\n" gives
    // just "a". An empty message still gives one empty line.
    if (start < message.size() || lines.empty()) lines.push_back(message.substr(start));
    return lines;
}

ReportWindow fatalWindow(const Run& run, const std::string& message) {
    const std::string dashes(52, '-');
    std::vector<std::string> lines{"Corvane version " + run.state.versionText,
                                   "---------------Fatal Error ------------------------", ""};
    for (std::string& line : messageLines(message)) lines.push_back(std::move(line));
    lines.insert(lines.end(), {"", dashes, "Close this window and resolve the error to continue.", dashes});
    TextView view{.x = 10, .y = 10, .width = 600, .height = 700, .pointSize = 10,
                  .background = Rgb{255, 255, 0}, .wrap = true, .lines = std::move(lines)};
    return {WindowKind::FatalError, "Corvane Fatal Error !!! ", 620, 720, {view}};
}

}  // namespace

void reportFatal(Run& run, const std::string& message) {
    // The report has to come before the throw, since FatalStop carries no message.
    showReportWindowOrConsole(run.platform.ui, fatalWindow(run, message));
    throw FatalStop{};
}

}  // namespace corvane
