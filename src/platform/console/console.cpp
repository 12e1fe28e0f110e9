#include "platform/console/console.h"

#include "core/text.h"

namespace corvane {
namespace {

// A message's CR LF pairs become console lines; a final CR LF adds no empty line.
std::string consoleLines(const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + 1);
    forEachCrLfLine(text, [&](std::string_view line) { lines.append(line).push_back('\n'); });
    return lines;
}

}  // namespace

bool ConsoleUserInterface::showReportWindow(const ReportWindow& window) {
    // The fatal report goes to standard error without its title; the other reports go
    // to standard output under their title.
    std::ostream& stream = window.kind == WindowKind::FatalError ? err_ : out_;
    if (window.kind != WindowKind::FatalError && !window.title.empty())
        stream << consoleLines(window.title);
    for (const TextView& view : window.views)
        for (const std::string& line : view.lines) stream << consoleLines(line);
    stream.flush();
    return true;
}

bool ConsoleUserInterface::showInformation(const std::string&, const std::string& text) {
    err_ << consoleLines("Information: " + text);
    err_.flush();
    return true;
}

}  // namespace corvane
