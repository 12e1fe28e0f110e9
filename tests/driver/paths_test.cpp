#include "driver/paths.h"

#include <gtest/gtest.h>

#include "backends/recording/recording.h"
#include "core/path_style.h"
#include "preproc/run.h"

namespace corvane {
namespace {

TEST(RunPaths, DerivedFromTheSourcePath) {
    struct Case {
        PathStyle style;
        const char* source;
        const char* output;
        const char* programName;
        const char* sourceFolder;
    };
    constexpr PathStyle posix = PathStyle::Posix;
    constexpr PathStyle windows = PathStyle::Windows;
    // The output path puts "_x" before the extension, or at the end if there is none: "/work/.bas"
    // counts as a name without extension, and so does "a.b c" with its space. The program name
    // follows a rule of its own, by word characters before the ending, so "my prog.bas" gives
    // "PROG" and "x.y.bas" gives "Y".
    const Case cases[] = {
        {posix, "/work/my_prog.bas", "/work/my_prog_x.bas", "MY_PROG", "/work/"},
        {posix, "/work/my prog.bas", "/work/my prog_x.bas", "PROG", "/work/"},
        {posix, "/work/prog.txt", "/work/prog_x.txt", "", "/work/"},
        {posix, "/work/Prog.Bas", "/work/Prog_x.Bas", "PROG", "/work/"},
        {posix, "/work/PROG.BAS", "/work/PROG_x.BAS", "PROG", "/work/"},
        {posix, "/work/prog", "/work/prog_x", "", "/work/"},
        {posix, "/work/.bas", "/work/.bas_x", "", "/work/"},
        {posix, "/my.dir/prog", "/my.dir/prog_x", "", "/my.dir/"},
        {posix, "/work/a.b c", "/work/a.b c_x", "", "/work/"},
        {posix, "prog.bas", "prog_x.bas", "PROG", ""},
        {posix, "/work/x.y.bas", "/work/x.y_x.bas", "Y", "/work/"},
        {posix, "/work/\xC3\xA9t\xC3\xA9.bas", "/work/\xC3\xA9t\xC3\xA9_x.bas", "", "/work/"},
        {posix, "/work/t\xC3\xA9" "bas", "/work/t\xC3\xA9" "bas_x", "T", "/work/"},  // "." takes one whole character
        {posix, "/w.x\\prog.bas", "/w.x\\prog_x.bas", "PROG", "/"},
        {windows, "C:\\work\\my_prog.bas", "C:\\work\\my_prog_x.bas", "MY_PROG", "C:\\work\\"},
        {windows, "C:\\work\\my prog.bas", "C:\\work\\my prog_x.bas", "PROG", "C:\\work\\"},
        {windows, "C:\\work\\prog.txt", "C:\\work\\prog_x.txt", "", "C:\\work\\"},
        {windows, "C:\\work\\Prog.Bas", "C:\\work\\Prog_x.Bas", "PROG", "C:\\work\\"},
        {windows, "C:\\my.dir\\prog", "C:\\my.dir\\prog_x", "", "C:\\my.dir\\"},
        {windows, "C:/my.dir/prog", "C:/my.dir/prog_x", "", "C:/my.dir/"},
        {windows, "Z:\\tmp\\\xC3\xA9t\xC3\xA9\\prog.bas", "Z:\\tmp\\\xC3\xA9t\xC3\xA9\\prog_x.bas", "PROG",
         "Z:\\tmp\\\xC3\xA9t\xC3\xA9\\"},
    };
    for (const Case& c : cases) {
        // The extension depends on the path style, since a dot in a folder name must not count:
        // "C:\\my.dir\\prog" has none. It is found first and then handed to outputPathFor, which
        // takes no style.
        std::string extension = sourceExtensionOf(c.style, c.source);
        EXPECT_EQ(outputPathFor(c.source, extension), c.output) << c.source;
        EXPECT_EQ(programNameOf(c.source), c.programName) << c.source;
        EXPECT_EQ(folderOf(c.style, c.source), c.sourceFolder) << c.source;
    }
}

// The leftmost match of "\\w*.bas$" (caseless, "." any one valid character, "$" also
// before a last newline), upper case, without its last four characters.
TEST(RunPaths, ProgramNameMatch) {
    // In "progbas" the "." of the pattern takes the "g", so the match loses "gbas" and leaves
    // "PRO". "xbas" matches as well but has nothing left, while "bas" is too short to match. With
    // the long s, the last four characters take up five bytes; cutting four bytes would leave
    // "PROG.".
    const std::pair<const char*, const char*> cases[] = {
        {"prog.bas", "PROG"},
        {"a_1.BaS", "A_1"},
        {"progbas", "PRO"},
        {"bas", ""},
        {"xbas", ""},
        {".bas", ""},
        {"/x/my-prog.bas", "PROG"},
        {"prog.bas\n", "PROG"},
        {"prog.bas\n\n", ""},
        {"prog.bas ", ""},
        {"prog.ba", ""},
        {"prog\nbas", "PROG"},
        {"abc\xC3\xA9" "bas", "ABC"},
        {"abc\xE2\x82\xAC" "bas", "ABC"},
        {"abc\xF0\x9F\x98\x80" "bas", "ABC"},
        {"abc\x82" "bas", ""},
        {"abc\xC3" "bas", ""},
        {"abc\xED\xA0\x80" "bas", ""},  // a surrogate is no character
        {"abc\xC0\xAF" "bas", ""},  // nor an overlong form
        {"prog.ba\xC5\xBF", "PROG"},  // the long s is an "s" without case
        {"prog.b\xC3\xA1s", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(programNameOf(path), name) << path;
}

// Letter case and a trailing space both matter, and an unknown mode gives nullopt rather than a
// default.
TEST(RunPaths, RunModeIsExact) {
    EXPECT_EQ(parseRunMode("Tiller"), RunMode::Tiller);
    EXPECT_EQ(parseRunMode("Halyard"), RunMode::Halyard);
    EXPECT_EQ(parseRunMode("PIOCHECK"), RunMode::PioCheck);
    for (const char* text : {"tiller", "Tiller ", "", "PIOCheck"}) EXPECT_EQ(parseRunMode(text), std::nullopt) << text;
}

class DataFolder : public ::testing::Test {
protected:
    // Sets the inputs that resolveRunPaths reads before calling it. A test must therefore arrange
    // the recorded files and variables first.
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
    // Removes the file again, so that the folder of the same name alone decides the second result.
    recording.files.files.clear();
    recording.files.addFolder("/host/portable.inf");
    EXPECT_EQ(resolve(), "/host/DATA/");
}

TEST_F(DataFolder, OtherwiseTheUsersDataFolder) {
    EXPECT_EQ(resolve(), "/home/user/.local/share/Halyard5/");
    // The separator already at the end of the variable's value must not be doubled.
    recording.files.variables["XDG_DATA_HOME"] = "/xdg/";
    EXPECT_EQ(resolve(), "/xdg/Halyard5/");
    // A relative value is passed over, and the folder under the user's home is used as if the
    // variable were not set.
    recording.files.variables["XDG_DATA_HOME"] = "relative";
    EXPECT_EQ(resolve(), "/home/user/.local/share/Halyard5/");
}

TEST_F(DataFolder, OnWindowsInTheProfileOrTheHostFolder) {
    recording.files.style = PathStyle::Windows;
    recording.files.home = "C:\\users\\ann";
    run.state.sourcePath = "C:\\work\\prog.bas";
    run.state.hostFolder = "C:\\Halyard\\";
    // The same run is resolved three times in this test, so each call must work out the folders
    // afresh and not keep an earlier result.
    resolveRunPaths(run);
    EXPECT_EQ(run.state.dataFolder, "C:\\users\\ann\\AppData\\Local\\Halyard5\\");
    recording.files.addFile("C:\\Halyard\\portable.inf", "");
    resolveRunPaths(run);
    EXPECT_EQ(run.state.dataFolder, "C:\\Halyard\\DATA\\");
    recording.files.current = "C:\\work";
    resolveRunPaths(run);
    EXPECT_EQ(run.state.startFolder, "C:\\work\\");
}

TEST_F(DataFolder, StartFolderEndsInASeparator) {
    recording.files.current = "/somewhere";
    resolve();
    EXPECT_EQ(run.state.startFolder, "/somewhere/");
    // The root already ends in its separator and must not become "//".
    recording.files.current = "/";
    resolve();
    EXPECT_EQ(run.state.startFolder, "/");
}

}  // namespace
}  // namespace corvane
