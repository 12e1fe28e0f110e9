#include "preproc/line_loop.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "backends/recording/recording.h"
#include "core/fatal.h"
#include "core/text.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// A run that takes source lines one after another, either as the reading loop hands
// them over or, as the oracle, each copied into the line in hand and taken through the
// whole directive sequence.
struct LineRun {
    LineRun(bool tiller, bool whole) : wholeSequence(whole) {
        run.state.tillerMode = tiller;
        recording.files.addFile("/src/inc.bas", "inc 1\r\n#IFDEF A\r\n  q1 ' c\r\n");
        recording.files.current = "/src";
        run.files.lineMap.file = recording.files.createFile("/map").file;
    }
    // The message of a fatal stop, which ends the source; empty when the line is taken.
    std::string take(const std::string& line) {
        ++run.reading.lineNumber;
        try {
            if (wholeSequence) {
                run.lineText = line;
                processSourceLine(run);
            } else {
                std::size_t pos = 0;
                const MarkedLine marked = markedLineAt(line, pos, directiveMark, targetMark, targetLetter);
                EXPECT_EQ(marked.hasMark, line.find('#') != std::string::npos) << line;
                EXPECT_EQ(marked.hasPair, containsIgnoringCase(line, "'t")) << line;
                takeSourceLine(run, marked);
            }
        } catch (const FatalStop& stop) {
            return stop.message;
        }
        return {};
    }
    std::string lineMap() const { return recording.files.files.at("/map"); }

    bool wholeSequence;
    RecordingPlatform recording;
    Run run{recording.platform};
};

// Lines that leave the quick path (directives, marks, blocks, sections, 'target) among
// lines it takes, so that every state the quick path looks at is met on and off.
TEST(TakeSourceLine, WritesWhatTheWholeSequenceWrites) {
    const char* const vocabulary[] = {
        "print 1",        "x = 2 ' c",       "  y = 3",          "' note",        "",
        "#IFDEF A",       "#IFNDEF B",       "#ELSE",            "#ENDIF",        "#DEFINE A",
        "/*",             " /* x",           "*/",               "  */ y",        "#LIBRARYSTART",
        "#LIBRARYEND",    "#LIBRARYSTART1",  "#LIBRARYLOAD1",    "#ARRAYSTART integer k t",
        "#ARRAYEND",      "':opt 1",         "#INCLUDE inc.bas", "x #REPLACE Q3 Q4",
        "x=\"#REPLACE\"", "'target COM3",    "x 'TARGET COM4",   "''target x",    "; semi",
        "  ;x",           "#KEEPCOMMENTS",   "#PIOSTART",        "#PIOEND",       "set x, 1",
        "%{",             "%}",              "  # x",            "PIO x ; y",     "#ESP_KEEPCOMMENTS",
        "x = 1 '#IFDEF",  "  #PASSINCLUDES",
    };
    std::mt19937 random(21);
    for (int n = 0; n < 400; ++n) {
        const bool tiller = n % 2 == 0;
        LineRun quick(tiller, false), whole(tiller, true);
        for (auto count = random() % 30 + 1; count > 0; --count) {
            const std::string line = vocabulary[random() % std::size(vocabulary)];
            const std::string stop = quick.take(line);
            ASSERT_EQ(stop, whole.take(line)) << n << ": " << line;
            ASSERT_EQ(quick.run.state.outputText, whole.run.state.outputText) << n << ": " << line;
            ASSERT_EQ(quick.lineMap(), whole.lineMap()) << n << ": " << line;
            if (!stop.empty()) break;
        }
    }
}

}  // namespace
}  // namespace corvane
