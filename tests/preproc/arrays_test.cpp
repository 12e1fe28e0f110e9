#include "preproc/arrays.h"

#include <gtest/gtest.h>

#include "core/fatal.h"
#include "preproc/run.h"
#include "platform/recording/recording.h"
#include "preproc/line_loop.h"

namespace corvane {
namespace {

// Source lines run through the whole directive sequence, each counted as the next
// source line; the configuration and generated files are bare names in memory.
struct ArrayHarness {
    explicit ArrayHarness(bool tiller) {
        recording.files.addFolder("/data");
        run.state.tillerMode = tiller;
        if (tiller) run.files.lineMap.file = recording.files.createFile("/data/lineno.txt");
    }
    void process(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            ++run.reading.lineNumber;
            run.lineText = line;
            processSourceLine(run);
        }
    }
    // Gridwright's stand-in: keeps the configuration it found and writes a program.
    void generatorWrites(const std::string& program) {
        recording.processes.onRun = [this, program](const StartedProgram&) {
            configsSeen.push_back(recording.files.files["z_tbl.cfg"]);
            recording.files.files["z_tbl.bas"] = program;
            return 0;
        };
    }
    std::string file(const std::string& name) { return recording.files.files[name]; }

    RecordingPlatform recording;
    corvane::Run run{recording.platform};
    std::vector<std::string> configsSeen;
};

std::string entry(int n) { return std::string{static_cast<char>(n), 0, 0, 0}; }

const std::vector<std::string> kTableSource = {"#ARRAYGENERATE", "#ARRAYSTART Integer Sine tbl", "':size 16",
                                               "0,1,2,3",        "#ARRAYEND",                    "#ARRAYINCLUDE tbl"};
const std::string kProgram = "CSub tbl\r\n00000000\r\n00000000 00000001 00000002 00000003\r\nEnd CSub\r\n";
// kProgram as pasted: the cut before "End CSub" leaves an empty line, which Halyard mode keeps.
const std::string kPasted = "CSub tbl\r\n00000000\r\n00000000 00000001 00000002 00000003\r\n\r\nEnd CSub\r\n";

TEST(Arrays, BlockIsGeneratedAndPastedInHalyardMode) {
    ArrayHarness h(false);
    h.generatorWrites(kProgram);
    h.process(kTableSource);
    EXPECT_EQ(h.configsSeen, std::vector<std::string>{"*integer sine tbl\r\n:size 16\r\n0,1,2,3\r\n"});
    EXPECT_EQ(h.recording.processes.waitedFor,
              (std::vector<StartedProgram>{{"Gridwright", {"-cfgin", "z_tbl.cfg", "-progout", "z_tbl.bas"}, ""}}));
    EXPECT_EQ(h.run.state.outputText, "':size 16\r\n'0,1,2,3\r\n\r\n" + kPasted + "\r\n\r\n");
}

TEST(Arrays, GeneratedLinesCarryTheIncludeLineNumberInTillerMode) {
    ArrayHarness h(true);
    h.generatorWrites(kProgram);
    h.process(kTableSource);
    h.process({"x = 1"});
    EXPECT_EQ(h.run.state.outputText, kProgram + "x = 1\r\n");
    EXPECT_EQ(h.file("/data/lineno.txt"), entry(6) + entry(6) + entry(6) + entry(6) + entry(7));
}

// Leading spaces of block lines stay, except on option lines; the name keeps its case;
// a second #ARRAYSTART and other directives inside the block are block lines too.
TEST(Arrays, ConfigurationLines) {
    ArrayHarness h(false);
    h.generatorWrites("");
    h.process({"#ARRAYGENERATE", "  #ARRAYSTART   FLOAT  Wave   MyTbl  ", "  ':opt A", "  1, 2", "' note", "",
               "#ARRAYSTART byte x other", "#ARRAYEND"});
    EXPECT_EQ(h.file("z_MyTbl.cfg"), "*float wave MyTbl\r\n:opt A\r\n  1, 2\r\n' note\r\n\r\n#ARRAYSTART byte x other\r\n");
    EXPECT_EQ(h.recording.processes.waitedFor.at(0).args,
              (std::vector<std::string>{"-cfgin", "z_MyTbl.cfg", "-progout", "z_MyTbl.bas"}));
    EXPECT_EQ(h.run.state.outputText, "':opt A\r\n'  1, 2\r\n'' note\r\n'\r\n");
}

TEST(Arrays, WithoutGenerateNothingIsWrittenOrStarted) {
    ArrayHarness h(false);
    h.recording.files.files["z_old.bas"] = "\xEF\xBB\xBF" "CSub old\n00000000\nEnd CSub";
    h.process({"#ARRAYSTART integer k old", "1", "#ARRAYEND", "#ARRAYINCLUDE old"});
    EXPECT_FALSE(h.recording.files.files.count("z_old.cfg"));
    EXPECT_TRUE(h.recording.processes.waitedFor.empty());
    EXPECT_EQ(h.run.state.outputText, "'1\r\n\r\nCSub old\r\n00000000\r\n\r\nEnd CSub\r\n\r\n\r\n");
}

// Every #ARRAYEND runs the generator again, with what the last block left, or with no
// arguments at all before any block.
TEST(Arrays, EndWithoutStartReusesTheLastBlock) {
    ArrayHarness h(false);
    h.process({"#ARRAYGENERATE", "#ARRAYEND"});
    EXPECT_EQ(h.recording.processes.waitedFor, (std::vector<StartedProgram>{{"Gridwright", {}, ""}}));
    EXPECT_EQ(h.recording.files.files.count(""), 0u);
    h.generatorWrites("");
    h.process({"#ARRAYSTART integer k tbl", "7", "#ARRAYEND", "8", "#ARRAYEND"});
    EXPECT_EQ(h.configsSeen, std::vector<std::string>(2, "*integer k tbl\r\n7\r\n"));
    EXPECT_EQ(h.recording.processes.waitedFor.at(2).args, h.recording.processes.waitedFor.at(1).args);
}

TEST(Arrays, UnwritableConfigurationStillStartsTheGenerator) {
    ArrayHarness h(false);
    h.recording.files.readOnly.insert("z_tbl.cfg");
    h.generatorWrites(kProgram);
    h.process(kTableSource);
    EXPECT_EQ(h.configsSeen, std::vector<std::string>{""});
    EXPECT_EQ(h.run.state.outputText, "':size 16\r\n'0,1,2,3\r\n\r\n" + kPasted + "\r\n\r\n");
}

// The array tests ignore the conditional level; only the writer drops the lines.
TEST(Arrays, InactiveBlockStillGenerates) {
    ArrayHarness h(false);
    h.generatorWrites(kProgram);
    h.process({"#IFDEF NOPE"});
    h.process(kTableSource);
    h.process({"#ENDIF", "x = 1"});
    EXPECT_EQ(h.configsSeen, std::vector<std::string>{"*integer sine tbl\r\n:size 16\r\n0,1,2,3\r\n"});
    EXPECT_EQ(h.run.state.outputText, "\r\nx = 1\r\n");
}

TEST(Arrays, MissingGeneratedFileIsFatal) {
    ArrayHarness h(false);
    try {
        h.process({"#ARRAYINCLUDE  none"});
        ADD_FAILURE() << "no fatal stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.message,
                  "A file referenced by an  #ARRAYINCLUDE directive cannot be found\r\nFile Not FOUND :z_none.bas\r\n");
    }
}

TEST(Arrays, EndKeywordsGoOnALineOfTheirOwn) {
    const std::pair<const char*, const char*> cases[] = {
        {"00000000 00000001 End CSub", "00000000 00000001 \r\nEnd CSub"},
        {"End CFunction", "\r\nEnd CFunction"},
        {"end csub 'x", "\r\nEnd CSub"},
        {"  END CFUNCTION more", "  \r\nEnd CFunction"},
        {"End CSub then End CFunction", "\r\nEnd CSub"},
        {"CSub tbl", "CSub tbl"},
        {"EndCSub", "EndCSub"},
    };
    for (const auto& [line, result] : cases) EXPECT_EQ(withEndKeywordsApart(line), result) << line;
}

}  // namespace
}  // namespace corvane
