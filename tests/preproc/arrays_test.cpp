#include "preproc/arrays.h"

#include <gtest/gtest.h>

#include <functional>

#include "backends/recording/recording.h"
#include "core/fatal.h"
#include "preproc/line_loop.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// Source lines run through the whole directive sequence, each counted as the next
// source line; the configuration and generated files are bare names in memory.
struct ArrayHarness {
    explicit ArrayHarness(bool tiller) {
        recording.files.addFolder("/data");
        run.state.tillerMode = tiller;
        if (tiller) run.files.lineMap.file = recording.files.createFile("/data/lineno.txt").file;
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
            return ProgramRun{true, 0, {}};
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

// An #ARRAYEND outside a block works on what the last block left, but Gridwright runs
// again only for another configuration or other arguments; before any block there is
// nothing to make. A new reading runs it afresh.
TEST(Arrays, GeneratorRunsOncePerConfigurationAndReading) {
    ArrayHarness h(false);
    h.process({"#ARRAYGENERATE", "#ARRAYEND"});
    EXPECT_TRUE(h.recording.processes.waitedFor.empty());
    h.generatorWrites("");
    h.process({"#ARRAYSTART integer k tbl", "7", "#ARRAYEND", "8", "#ARRAYEND", "#ARRAYEND"});
    EXPECT_EQ(h.configsSeen, std::vector<std::string>(1, "*integer k tbl\r\n7\r\n"));
    h.process({"#ARRAYSTART integer k tbl", "9", "#ARRAYEND", "#ARRAYSTART integer k tbl", "9", "#ARRAYEND"});
    EXPECT_EQ(h.configsSeen.size(), 2u);
    EXPECT_EQ(h.configsSeen.back(), "*integer k tbl\r\n9\r\n");
    restartReading(h.run);
    h.process({"#ARRAYEND"});
    EXPECT_EQ(h.configsSeen.size(), 3u);
}

// A configuration that cannot be written starts no generator, which would read an old
// one; nor does a generated file that is the source, which it would overwrite. Either
// is the reason of the missing file report, and so is the generator's own message.
TEST(Arrays, FailedGenerationIsTheReasonOfTheMissingFileReport) {
    struct Case {
        std::string name;
        std::function<void(ArrayHarness&)> arrange;
        std::string reason;
        bool started;
        bool sourceKept = false;
    };
    const Case cases[] = {
        {"unwritable configuration", [](ArrayHarness& h) { h.recording.files.readOnly.insert("z_tbl.cfg"); },
         "The configuration z_tbl.cfg cannot be written: Permission denied", false},
        {"generated file is the source",
         [](ArrayHarness& h) {
             h.recording.files.files.erase("z_tbl.bas");
             h.recording.files.addFile("/src/z_tbl.bas", "the program");
             h.recording.files.links["z_tbl.bas"] = "/src/z_tbl.bas";
             noteReadFile(h.run.files, h.recording.files, "/src/z_tbl.bas", "The file is the source being processed");
         },
         "The file is the source being processed, so it is not generated", false, true},
        {"configuration is an include",
         [](ArrayHarness& h) {
             h.recording.files.addFile("/src/inc.bas", "the include");
             h.recording.files.links["z_tbl.cfg"] = "/src/inc.bas";
             noteReadFile(h.run.files, h.recording.files, "/src/inc.bas", "The file is included by the source");
         },
         "The file is included by the source, so z_tbl.cfg is not written", false},
        {"generator message",
         [](ArrayHarness& h) {
             h.recording.processes.onRun = [](const StartedProgram&) {
                 return ProgramRun{true, 1, "\nGridwright: z_tbl.cfg: line 2: bad number \"x\"\nmore\n"};
             };
         },
         "Gridwright: z_tbl.cfg: line 2: bad number \"x\"", true},
        {"silent generator", [](ArrayHarness& h) { h.recording.processes.onRun = [](auto&) { return ProgramRun{true, 3, ""}; }; },
         "Gridwright ended with status 3", true},
        {"no generator", [](ArrayHarness& h) { h.recording.processes.onRun = [](auto&) { return ProgramRun{false, -1, "No such file or directory"}; }; },
         "Gridwright could not be started: No such file or directory", true},
    };
    for (const Case& c : cases) {
        ArrayHarness h(false);
        h.recording.files.files["z_tbl.bas"] = "CSub tbl\r\nEnd CSub\r\n";  // from an earlier run
        c.arrange(h);
        try {
            h.process(kTableSource);
            ADD_FAILURE() << c.name << ": no fatal stop";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.message, "A file referenced by an  #ARRAYINCLUDE directive cannot be found\r\n"
                                    "File Not FOUND :z_tbl.bas\r\n" + c.reason + "\r\n")
                << c.name;
        }
        EXPECT_EQ(h.recording.processes.waitedFor.size(), c.started ? 1u : 0u) << c.name;
        EXPECT_EQ(h.recording.files.readFile("z_tbl.bas").read, c.sourceKept) << c.name;
        if (h.recording.files.files.count("/src/inc.bas")) {
            EXPECT_EQ(h.recording.files.files["/src/inc.bas"], "the include") << c.name;
        }
    }
}

// An array name is one file name: with a folder separator in it, the block writes no
// configuration and starts no generator, and its #ARRAYINCLUDE reads nothing, even where
// a file of that path exists.
TEST(Arrays, NameWithAFolderSeparatorReachesNoFile) {
    for (const std::string name : {"/../../../name", "..\\up", "sub/tbl"}) {
        ArrayHarness h(false);
        h.recording.files.addFile("z_" + name + ".bas", "CSub x\r\nEnd CSub\r\n");
        const auto filesBefore = h.recording.files.files;
        try {
            h.process({"#ARRAYGENERATE", "#ARRAYSTART integer x " + name, "1", "#ARRAYEND", "#ARRAYINCLUDE " + name});
            ADD_FAILURE() << name << ": no fatal stop";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.message, "A file referenced by an  #ARRAYINCLUDE directive cannot be found\r\n"
                                    "File Not FOUND :z_" + name + ".bas\r\n"
                                    "An array name is one file name, without \"/\" or \"\\\"\r\n")
                << name;
        }
        EXPECT_TRUE(h.recording.processes.waitedFor.empty()) << name;
        EXPECT_EQ(h.recording.files.files, filesBefore) << name;
    }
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
