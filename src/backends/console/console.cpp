#include "backends/console/console.h"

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

// A view's text line by line, without building a second copy of a long report.
void writeViewText(std::ostream& stream, std::string_view text) {
    const std::size_t rest = forEachCrLfPiece(text, [&](std::string_view piece) {
        stream.write(piece.data(), static_cast<std::streamsize>(piece.size() - 2)).put('\n');
    });
    if (rest < text.size())
        stream.write(text.data() + rest, static_cast<std::streamsize>(text.size() - rest)).put('\n');
}

}  // namespace

bool ConsoleUserInterface::showReportWindow(const ReportWindow& window) {
    // The errors' lines for editors go to standard error first. The fatal report goes
    // there too, without its title; the other reports go to standard output under their
    // title.
    std::ostream& stream = window.kind == WindowKind::FatalError ? err_ : out_;
    err_ << window.diagnostics;
    err_.flush();
    if (window.kind != WindowKind::FatalError && !window.title.empty())
        stream << consoleLines(window.title);
    for (const TextView& view : window.views)
        writeViewText(stream, view.content);
    stream << window.consoleHint;
    stream.flush();
    return true;
}

bool ConsoleUserInterface::showDiagnostics(const std::string& lines) {
    err_ << lines;
    err_.flush();
    return true;
}

bool ConsoleUserInterface::showInformation(const std::string&, const std::string& text) {
    err_ << consoleLines("Information: " + text);
    err_.flush();
    return true;
}

}  // namespace corvane
