/*
 * Checks how option directives change a run held in memory: source lines go one at a time through
 * the whole line sequence, then the flags, the output text or the recorded files are inspected.
 * The number reading of windowDelayValue is tested directly, without a run.
 */
#include "preproc/option_directives.h"

#include <gtest/gtest.h>

#include "backends/recording/recording.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"

namespace corvane {
namespace {

TEST(WindowDelayValue, ReadsTheNumberForms) {
    struct Case {
        const char* word;
        int expected;
    };
    // A leading $ reads hexadecimal and % binary, and reading stops at the first character that is
    // no digit, so "$fFx" gives 255. A result below 1 becomes 50, which covers "%2", where no
    // binary digit follows. Too large a number stops at 2147483647.
    const Case cases[] = {
        {"20", 20},   {"", 50},     {"0", 50},        {"abc", 50},   {"-5", 50},    {"$20", 32},
        {"%101", 5},  {"+7", 7},    {"12ab", 12},     {"$fFx", 255}, {"\t 9", 9},   {"%2", 50},
        {"1", 1},     {"99999999999999999999999", 2147483647}, {"-99999999999999999999999", 50},
    };
    for (const Case& c : cases) EXPECT_EQ(windowDelayValue(c.word), c.expected) << c.word;
}

class OptionLine : public ::testing::Test {
protected:
    OptionLine() {
        recording.files.addFolder("/data");
        run.state.dataFolder = "/data/";
    }
    void process(const std::string& line) {
        run.lineText = line;
        processSourceLine(run);
    }
    // Declared before run, which is constructed from its platform.
    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

TEST_F(OptionLine, PasmConfigWordsAreExactAndAddUp) {
    process("#PASMCFG nosetpin  showregs");
    process("#pasmcfg NOHINTS nohex nohints");
    EXPECT_TRUE(run.pasm.noSetPin);
    EXPECT_TRUE(run.pasm.showRegs);
    EXPECT_TRUE(run.pasm.noHints);
    EXPECT_FALSE(run.pasm.noInit);
    process("#PASMCFG noinit");
    EXPECT_TRUE(run.pasm.noInit);
}

TEST_F(OptionLine, FlagsAreSetByTheirDirectives) {
    process("  #KEEPCOMMENTS");
    process("#passincludes");
    process("#NOLIBRARY now");
    process("#WINDELAY   $20");
    EXPECT_TRUE(run.directives.keepComments);
    EXPECT_TRUE(run.directives.passIncludes);
    EXPECT_TRUE(run.directives.noLibrary);
    EXPECT_EQ(run.directives.windowDelay, 32);
}

TEST_F(OptionLine, DebugCreatesTheLogOnceAndLogsOnlyAfterIt) {
    writeDebugLine(run.files.debugLog, "before");
    process("#DEBUG");
    writeDebugLine(run.files.debugLog, "after");
    // A log created anew here would lose "after"; "before" came while no log was open and is
    // dropped.
    process("#DEBUG");
    EXPECT_TRUE(run.directives.debugLog);
    EXPECT_EQ(recording.files.files["/data/Corvane.txt"], "after\r\n");
}

TEST_F(OptionLine, EndCodeStopsTheLineAndTheReading) {
    process("#ENDCODE");
    EXPECT_TRUE(run.reading.endCodeSeen);
    EXPECT_EQ(run.state.outputText, "");
}

}  // namespace
}  // namespace corvane
