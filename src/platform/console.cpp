/*
 * Writes reports and messages as text to the two streams the console object holds, with CR LF line
 * ends turned into LF. It also takes over a report when another user interface returns false for
 * it.
 */
#include "platform/console.h"

#include <iostream>

namespace corvane {

std::string consoleLines(const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + 1);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) break;
        lines.append(text, start, end - start).push_back('\n');
        start = end + 2;
    }
    // Text after the last CR LF gets its own line end, so "a\r\nb" gives two lines and "a\r\n"
    // one; the start == 0 test turns an empty text into one empty line.
    if (start < text.size() || start == 0) lines.append(text, start).push_back('\n');
    return lines;
}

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

// The console's showReportWindow returns true in every case, so its result is not checked.
void showReportWindowOrConsole(UserInterface& ui, const ReportWindow& window) {
    if (ui.showReportWindow(window)) return;
    ConsoleUserInterface console(std::cout, std::cerr);
    console.showReportWindow(window);
}

void ConsoleUserInterface::showInformation(const std::string&, const std::string& text) {
    err_ << consoleLines("Information: " + text);
    err_.flush();
}

}  // namespace corvane
