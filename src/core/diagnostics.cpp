#include "core/diagnostics.h"

namespace corvane {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words of the message with one space between them.
void appendMessage(std::string& line, std::string_view message) {
    bool gap = false;
    for (char c : message) {
        if (isBlank(c)) {
            gap = true;
            continue;
        }
        // A gap is written only once another word follows, so trailing blanks leave nothing; the
        // prefix already ends in a colon and a space, so leading blanks add none.
        if (gap && !line.ends_with(": ")) line += ' ';
        gap = false;
        line += c;
    }
}

std::string lineOfKind(std::string_view file, std::int64_t line, std::string_view kind, std::string_view message) {
    std::string text(file);
    text.append(":").append(std::to_string(line)).append(": ").append(kind).append(": ");
    appendMessage(text, message);
    return text + "\n";
}

}  // namespace

std::string diagnosticLine(std::string_view file, std::int64_t line, std::string_view message) {
    return lineOfKind(file, line, "error", message);
}

void addDiagnostic(Diagnostics& diagnostics, std::string_view file, std::int64_t line, std::string_view message) {
    diagnostics.text += diagnosticLine(file, line, message);
}

void addWarning(Diagnostics& diagnostics, std::string_view file, std::int64_t line, std::string_view message) {
    diagnostics.text += lineOfKind(file, line, "warning", message);
}

}  // namespace corvane
