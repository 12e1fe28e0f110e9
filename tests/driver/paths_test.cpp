#include "driver/paths.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "platform/recording/recording.h"
#include "preproc/run.h"

namespace corvane {
namespace {

TEST(RunPaths, CleanedAsText) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../p_x.bas", "/a/p_x.bas"},
        {"/a/./b//p_x.bas", "/a/b/p_x.bas"},
        {"/a/b/c/../../p_x.bas", "/a/p_x.bas"},
        {"/../p_x.bas", "/p_x.bas"},
        {"/a/..", "/"},
        {"a/../../p_x.bas", "../p_x.bas"},
        {"../../p_x.bas", "../../p_x.bas"},
        {"./a/", "a"},
        {"a/..", "."},
        {"/a/...b/..x.bas", "/a/...b/..x.bas"},
    };
    for (const auto& [path, cleaned] : cases) EXPECT_EQ(cleanedPath(path), cleaned) << path;
}

TEST(RunPaths, DerivedFromTheSourcePath) {
    struct Case {
        const char* source;
        const char* output;
        const char* programName;
        const char* sourceFolder;
    };
    const Case cases[] = {
        {"/work/my_prog.bas", "/work/my_prog_x.bas", "MY_PROG", "/work/"},
        {"/work/my prog.bas", "/work/my prog_x.bas", "PROG", "/work/"},
        {"/work/prog.txt", "/work/prog_x.txt", "", "/work/"},
        {"/work/Prog.Bas", "/work/Prog_x.Bas", "PROG", "/work/"},
        {"/work/PROG.BAS", "/work/PROG_x.BAS", "PROG", "/work/"},
        {"/work/prog", "/work/prog_x", "", "/work/"},
        {"/work/.bas", "/work/.bas_x", "", "/work/"},
        {"/my.dir/prog", "/my.dir/prog_x", "", "/my.dir/"},
        {"/work/a.b c", "/work/a.b c_x", "", "/work/"},
        {"prog.bas", "prog_x.bas", "PROG", ""},
        {"/work/x.y.bas", "/work/x.y_x.bas", "Y", "/work/"},
        {"/work/\xC3\xA9t\xC3\xA9.bas", "/work/\xC3\xA9t\xC3\xA9_x.bas", "", "/work/"},
        {"/work/t\xC3\xA9" "bas", "/work/t\xC3\xA9" "bas_x", "T", "/work/"},  // "." takes one whole character
    };
    for (const Case& c : cases) {
        std::string extension = sourceExtensionOf(c.source);
        EXPECT_EQ(outputPathFor(c.source, extension), c.output) << c.source;
        EXPECT_EQ(programNameOf(c.source), c.programName) << c.source;
        EXPECT_EQ(folderOf(c.source), c.sourceFolder) << c.source;
    }
}

TEST(RunPaths, RunModeIsExact) {
    EXPECT_EQ(parseRunMode("Tiller"), RunMode::Tiller);
    EXPECT_EQ(parseRunMode("Halyard"), RunMode::Halyard);
    EXPECT_EQ(parseRunMode("PIOCHECK"), RunMode::PioCheck);
    for (const char* text : {"tiller", "Tiller ", "", "PIOCheck"}) EXPECT_EQ(parseRunMode(text), std::nullopt) << text;
}

class DataFolder : public ::testing::Test {
protected:
    std::string resolve() {
        run.state.sourcePath = "/work/prog.bas";
        run.state.hostFolder = "/host/";
        resolveRunPaths(run);
        return run.state.dataFolder;
    }
    RecordingPlatform recording;
    corvane::Run run{recording.platform};
};

TEST_F(DataFolder, PortableFileOrFolderSelectsTheHostDataFolder) {
    recording.files.addFile("/host/portable.inf", "");
    EXPECT_EQ(resolve(), "/host/DATA/");
    recording.files.files.clear();
    recording.files.addFolder("/host/portable.inf");
    EXPECT_EQ(resolve(), "/host/DATA/");
}

TEST_F(DataFolder, OtherwiseTheUsersDataFolder) {
    EXPECT_EQ(resolve(), "/home/user/.local/share/Halyard5/");
    recording.files.variables["XDG_DATA_HOME"] = "/xdg/";
    EXPECT_EQ(resolve(), "/xdg/Halyard5/");
    recording.files.variables["XDG_DATA_HOME"] = "relative";
    EXPECT_EQ(resolve(), "/home/user/.local/share/Halyard5/");
}

TEST_F(DataFolder, StartFolderEndsInASeparator) {
    recording.files.current = "/somewhere";
    resolve();
    EXPECT_EQ(run.state.startFolder, "/somewhere/");
    recording.files.current = "/";
    resolve();
    EXPECT_EQ(run.state.startFolder, "/");
}

}  // namespace
}  // namespace corvane
