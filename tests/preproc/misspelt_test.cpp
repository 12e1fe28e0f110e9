// A "#" word within two letters of a directive, and no directive's key at its start, is
// taken for a misspelt directive: the line is copied on with a warning.
#include "preproc/misspelt.h"

#include <gtest/gtest.h>

#include "../driver/run_harness.h"

namespace corvane {
namespace {

TEST(MisspeltDirective, TheDirectiveMeant) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"#INCLDUE", "#INCLUDE"},  // two letters swapped
        {"#ifedf", "#IFDEF"},      // letter case ignored
        {"#INCLUD", "#INCLUDE"},   // one left out
        {"#PIOSTRAT", "#PIOSTART"},
        {"#ENDFI", "#ENDIF"},
        {"#DEFIN", "#DEFINE"},
        {"#INCLUDE", std::nullopt},  // a directive
        {"#INCLUDES", std::nullopt},  // a directive's key begins it: the directive takes it
        {"#PI_CLIPBOARDX", std::nullopt},
        {"#HELLO", std::nullopt},  // far from every directive
        {"#", std::nullopt},
        {"#IF", std::nullopt},  // three letters short of #IFDEF
        {"INCLDUE", std::nullopt},
    };
    for (const auto& [word, meant] : cases) EXPECT_EQ(meantDirective(word), meant) << word;
}

TEST(MisspeltDirective, TheLineIsCopiedOnWithAWarningOnceInLineOrder) {
    RunHarness run;
    run.recording.ui.windowsAvailable = false;  // the report and its lines on the console
    const std::string source = "'target COM3\n#INCLDUE foo.inc\n#PIOSTART\n#PIOEDN\n#PIOEND\n#IFEDF X\nx = 1\n";
    EXPECT_EQ(run.runWith(source, "Halyard"), 2);  // #PIOEDN inside the block is the assembler's error
    const std::string err = run.recording.consoleErr.str();
    EXPECT_NE(err.find("/src/prog.bas:2: warning: unknown directive #INCLDUE (did you mean #INCLUDE?)\n"
                       "/src/prog.bas:6: warning: unknown directive #IFEDF (did you mean #IFDEF?)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("#PIOEDN (did you mean"), std::string::npos) << err;
    EXPECT_NE(run.output().find("#INCLDUE foo.inc\r\n"), std::string::npos);
}

}  // namespace
}  // namespace corvane
