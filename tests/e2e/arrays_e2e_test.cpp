// End-to-end tests of array blocks: the corvane binary with the real Gridwright beside
// it, where corvane looks first, and Gridwright on its own.
#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using namespace corvane::e2e;

// A sandbox whose corvane is the build's, with Gridwright beside it; PATH has neither.
struct ArraySandbox : Sandbox {
    // Runs a copy of corvane from a folder of its own, root/NAME, which has no Gridwright.
    void useCorvaneAlone(const std::string& name) {
        fs::create_directories(root / name);
        binary = root / name / "corvane";
        fs::copy_file(CORVANE_BINARY, binary);
    }
    RunResult gridwright(const std::vector<std::string>& args) {
        return runProgram(GRIDWRIGHT_BINARY, args, environment, root, root / "scratch");
    }
};

const std::vector<std::string> kBlock = {"#ARRAYGENERATE", "#ARRAYSTART Integer Sine tbl", "':size 9",
                                         "0,1,2,3, 4 5 6 7",   "  -1",                      "#ARRAYEND"};
const std::string kConfig = crlf({"*integer sine tbl", ":size 9", "0,1,2,3, 4 5 6 7", "  -1"});
const std::string kWords = "00000000 00000001 00000002 00000003 00000004 00000005 00000006 00000007";
const std::string kGenerated = crlf({"CSub tbl", "00000000", kWords, "FFFFFFFF", "End CSub"});

// The names in the folder that start as a temporary of the file system backend's do,
// which Gridwright writes through.
std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".corvane-")) names.push_back(entry.path().string());
    return names;
}

std::vector<std::string> withBlock(std::vector<std::string> before, const std::vector<std::string>& after) {
    before.insert(before.end(), kBlock.begin(), kBlock.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

TEST(ArraysEndToEnd, TillerModePastesTheGeneratedCSub) {
    ArraySandbox box;
    writeBytes(box.src / "prog.bas", lf(withBlock({"'target COM3"}, {"x = 1 ' start", "#ARRAYINCLUDE tbl", "PRINT x"})));
    RunResult result = box.run("prog.bas", "Tiller");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBytes(box.root / "z_tbl.cfg"), kConfig);
    EXPECT_EQ(readBytes(box.root / "z_tbl.bas"), kGenerated);
    EXPECT_EQ(readBytes(box.src / "prog_x.bas"),
              crlf({"'target COM3", "x = 1", "CSub tbl", "00000000", kWords, "FFFFFFFF", "End CSub", "PRINT x"}));
    EXPECT_EQ(readBytes(box.host / "DATA" / "lineno.txt"), entries({1, 1, 8, 9, 9, 9, 9, 9, 10}));
}

TEST(ArraysEndToEnd, HalyardModeKeepsTheBlockAsComments) {
    ArraySandbox box;
    writeBytes(box.src / "prog.bas", crlf(withBlock({}, {"#ARRAYINCLUDE tbl", "PRINT 1"})));
    RunResult result = box.run("prog.bas", "Halyard");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBytes(box.src / "prog_x.bas"), crlf({"':size 9", "'0,1,2,3, 4 5 6 7", "'  -1", "", "CSub tbl",
                                                       "00000000", kWords, "FFFFFFFF", "", "End CSub", "", "",
                                                       "PRINT 1"}));
}

// Gridwright rejects the block: the generated file of an earlier run is removed, not
// pasted, and Gridwright's message is the reason of the missing file report. Without a
// Gridwright the reason is that it could not be started.
TEST(ArraysEndToEnd, FailedGenerationEndsInTheMissingFileReportWithTheReason) {
    const std::vector<std::string> source = {"#ARRAYGENERATE", "#ARRAYSTART integer k tbl", "1, 2x", "#ARRAYEND",
                                             "#ARRAYINCLUDE tbl"};
    const std::pair<bool, std::string> cases[] = {
        {true, "Gridwright: z_tbl.cfg: line 2: bad number \"2x\""},
        {false, "Gridwright could not be started: No such file or directory"},
    };
    for (const auto& [found, reason] : cases) {
        ArraySandbox box;
        if (!found) box.useCorvaneAlone("bin");
        writeBytes(box.root / "z_tbl.bas", "CSub tbl\r\n00000001\r\nEnd CSub\r\n");  // from an earlier run
        writeBytes(box.src / "prog.bas", lf(source));
        RunResult result = box.run("prog.bas", "Halyard");
        EXPECT_EQ(result.status, 1) << reason;
        EXPECT_EQ(result.err, diagnostic((box.src / "prog.bas").string(), 5, "generated array file z_tbl.bas not found: " + reason) +
                                  fatalConsoleText({"A file referenced by an  #ARRAYINCLUDE directive cannot be found",
                                                    "File Not FOUND :z_tbl.bas", reason}))
            << reason;
        EXPECT_FALSE(fs::exists(box.root / "z_tbl.bas")) << reason;
        EXPECT_FALSE(fs::exists(box.src / "prog_x.bas")) << reason;
    }
}

// Gridwright is looked for beside the running corvane first, then through PATH: a
// Gridwright beside it wins over one on PATH, and one on PATH serves a corvane alone.
TEST(ArraysEndToEnd, GridwrightIsFoundBesideCorvaneThenThroughPath) {
    const std::string source = lf({"#ARRAYGENERATE", "#ARRAYSTART integer k tbl", "1", "#ARRAYEND",
                                   "#ARRAYINCLUDE tbl"});
    const std::string stub = "#!/bin/sh\nprintf 'CSub tbl\\r\\nbeside\\r\\nEnd CSub\\r\\n' > \"$4\"\n";
    struct Case {
        const char* name;
        bool stubBeside;
        bool buildOnPath;
        const char* pasted;
    };
    const Case cases[] = {
        {"the one beside wins", true, true, "beside"},
        {"through PATH", false, true, "00000001"},
    };
    for (const Case& c : cases) {
        ArraySandbox box;
        box.useCorvaneAlone("bin");
        if (c.stubBeside) {
            writeBytes(box.root / "bin" / "Gridwright", stub);
            fs::permissions(box.root / "bin" / "Gridwright", fs::perms::owner_all);
        }
        if (c.buildOnPath) box.environment["PATH"] = fs::path(GRIDWRIGHT_BINARY).parent_path().string() + ":/usr/bin:/bin";
        RunResult result = box.runSource(source, "Halyard");
        EXPECT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_NE(box.output().find("\r\n" + std::string(c.pasted) + "\r\n"), std::string::npos) << c.name;
    }
}

TEST(GridwrightEndToEnd, HelpAndVersionAnswerOnStandardOutput) {
    ArraySandbox box;
    const std::pair<const char*, const char*> cases[] = {
        {"--help", "Gridwright: usage: Gridwright -cfgin CONFIG -progout PROGRAM\n"},
        {"-h", "Gridwright: usage: Gridwright -cfgin CONFIG -progout PROGRAM\n"},
        {"--version", "Gridwright (Corvane version 5.12 - 19 Jan 2023)\n"},
        {"-V", "Gridwright (Corvane version 5.12 - 19 Jan 2023)\n"},
    };
    for (const auto& [option, start] : cases) {
        RunResult result = box.gridwright({option});
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_TRUE(result.out.starts_with(start)) << option << result.out;
        EXPECT_EQ(result.err, "") << option;
    }
}

TEST(GridwrightEndToEnd, WritesTheProgramWithTheArgumentsInEitherOrder) {
    ArraySandbox box;
    writeBytes(box.root / "z_tbl.cfg", kConfig);
    RunResult result = box.gridwright({"-progout", "out.bas", "-cfgin", "z_tbl.cfg"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(box.root / "out.bas"), kGenerated);
}

// Each failure is one line on standard error and status 1; an earlier program stays.
TEST(GridwrightEndToEnd, FailuresLeaveTheProgramAlone) {
    ArraySandbox box;
    writeBytes(box.root / "bad.cfg", "*integer k t\r\n1\r\n&HZ\r\n");
    writeBytes(box.root / "good.cfg", kConfig);
    fs::create_directories(box.root / "folder.cfg");
    const std::string usage = "Gridwright: usage: Gridwright -cfgin CONFIG -progout PROGRAM\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, usage},
        {{"-cfgin", "good.cfg"}, usage},
        {{"-cfgin", "good.cfg", "-progout"}, usage},
        {{"-cfgin", "good.cfg", "-out", "old.bas"}, usage},
        {{"-cfgin", "none.cfg", "-progout", "old.bas"}, "Gridwright: cannot read configuration none.cfg\n"},
        {{"-cfgin", "folder.cfg", "-progout", "old.bas"}, "Gridwright: cannot read configuration folder.cfg\n"},
        {{"-cfgin", "bad.cfg", "-progout", "old.bas"}, "Gridwright: bad.cfg: line 3: bad number \"&HZ\"\n"},
        {{"-cfgin", "good.cfg", "-progout", "none/old.bas"}, "Gridwright: cannot write none/old.bas\n"},
    };
    for (const auto& [args, message] : cases) {
        writeBytes(box.root / "old.bas", "earlier");
        RunResult result = box.gridwright(args);
        EXPECT_EQ(result.status, 1) << message;
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(readBytes(box.root / "old.bas"), "earlier") << message;
        EXPECT_TRUE(temporariesIn(box.root).empty()) << message;
    }
}

// In a shared folder another user may plant a link under a name the program would write
// through; the temporary is a new file made for this write alone, so the link and the
// file it names stay as they were.
TEST(GridwrightEndToEnd, PlantedLinksBesideTheProgramAreNotFollowed) {
    ArraySandbox box;
    writeBytes(box.root / "z_tbl.cfg", kConfig);
    writeBytes(box.root / "victim.txt", "not yours");
    fs::create_symlink(box.root / "victim.txt", box.root / "z_tbl.bas.partial");
    RunResult result = box.gridwright({"-cfgin", "z_tbl.cfg", "-progout", "z_tbl.bas"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBytes(box.root / "z_tbl.bas"), kGenerated);
    EXPECT_EQ(readBytes(box.root / "victim.txt"), "not yours");
    EXPECT_TRUE(fs::is_symlink(box.root / "z_tbl.bas.partial"));
    EXPECT_TRUE(temporariesIn(box.root).empty());
    EXPECT_EQ(fs::status(box.root / "z_tbl.bas").permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

}  // namespace
