/*
 * Checks that a diagnostic becomes one line of path, line number and message, and that collected
 * ones follow each other in the order added.
 */
#include "core/diagnostics.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Whatever the message holds, the diagnostic is one line that editors' patterns read.
TEST(Diagnostics, OneLineInTheCompilersForm) {
    // Each run of blanks or line ends inside a message becomes one space and the outer ones go; an
    // empty message still leaves "error: ".
    const std::pair<const char*, const char*> cases[] = {
        {"unknown instruction or directive (nopp)", "p.bas:7: error: unknown instruction or directive (nopp)\n"},
        {"  Invalid interupt,   valid (0-7). 9 ", "p.bas:7: error: Invalid interupt, valid (0-7). 9\n"},
        {"two\r\nlines\tand a tab", "p.bas:7: error: two lines and a tab\n"},
        {"", "p.bas:7: error: \n"},
    };
    for (const auto& [message, line] : cases) EXPECT_EQ(diagnosticLine("p.bas", 7, message), line) << message;

    Diagnostics diagnostics;
    addDiagnostic(diagnostics, "/w/a b.bas", 1, "first");
    addDiagnostic(diagnostics, "/w/a b.bas", 12, "second");
    EXPECT_EQ(diagnostics.text, "/w/a b.bas:1: error: first\n/w/a b.bas:12: error: second\n");
}

}  // namespace
}  // namespace corvane
