/*
 * Checks path handling that works on text alone. The style is passed as an argument, so POSIX and
 * Windows rules are both tested whatever system runs the tests. Tables drive the cleaning of paths
 * and the questions about folders and roots, and single checks cover trailing separators and
 * program file names.
 */
#include "core/path_style.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr PathStyle posix = PathStyle::Posix;
constexpr PathStyle windows = PathStyle::Windows;

// A ".." removes the name before it, but vanishes at a root: "/../p_x.bas" gives "/p_x.bas". A
// relative path keeps what it cannot resolve, so "a/../../p_x.bas" gives "../p_x.bas". Windows
// results use backslashes throughout, and "C:a" keeps its drive without gaining a separator.
TEST(PathStyle, CleanedAsText) {
    struct Case {
        PathStyle style;
        const char* path;
        const char* cleaned;
    };
    const Case cases[] = {
        {posix, "/a/b/../p_x.bas", "/a/p_x.bas"},
        {posix, "/a/./b//p_x.bas", "/a/b/p_x.bas"},
        {posix, "/a/b/c/../../p_x.bas", "/a/p_x.bas"},
        {posix, "/../p_x.bas", "/p_x.bas"},
        {posix, "/a/..", "/"},
        {posix, "a/../../p_x.bas", "../p_x.bas"},
        {posix, "../../p_x.bas", "../../p_x.bas"},
        {posix, "./a/", "a"},
        {posix, "a/..", "."},
        {posix, "/a/...b/..x.bas", "/a/...b/..x.bas"},
        {posix, "/a\\b/../p.bas", "/p.bas"},  // "\" is a letter of a POSIX name
        {windows, "C:\\work\\..\\src\\p_x.bas", "C:\\src\\p_x.bas"},
        {windows, "C:/work/./src//p_x.bas", "C:\\work\\src\\p_x.bas"},
        {windows, "C:\\..\\p_x.bas", "C:\\p_x.bas"},
        {windows, "c:/a/..", "c:\\"},
        {windows, "\\\\server\\share\\a\\..\\p.bas", "\\\\server\\share\\p.bas"},
        {windows, "\\a\\..\\..\\p.bas", "\\p.bas"},
        {windows, "a\\..\\..\\p.bas", "..\\p.bas"},
        {windows, "C:a\\..\\p.bas", "C:p.bas"},
        {windows, "Z:\\tmp\\\xC3\xA9t\xC3\xA9\\.\\p.bas", "Z:\\tmp\\\xC3\xA9t\xC3\xA9\\p.bas"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanedPath(c.style, c.path), c.cleaned) << c.path;
}

// The folder runs up to and including the last separator, unchanged even where both kinds are
// mixed. "C:prog.bas" has no folder and still counts as absolute under Windows rules, while
// "C:/prog.bas" is relative under POSIX ones.
TEST(PathStyle, FoldersAndRoots) {
    struct Case {
        PathStyle style;
        const char* path;
        const char* folder;
        bool absolute;
    };
    const Case cases[] = {
        {posix, "/work/src/prog.bas", "/work/src/", true},
        {posix, "prog.bas", "", false},
        {posix, "/", "/", true},
        {posix, "src\\prog.bas", "", false},
        {posix, "C:/prog.bas", "C:/", false},
        {windows, "C:\\work\\prog.bas", "C:\\work\\", true},
        {windows, "C:\\work/src/prog.bas", "C:\\work/src/", true},
        {windows, "\\\\server\\share\\prog.bas", "\\\\server\\share\\", true},
        {windows, "\\prog.bas", "\\", true},
        {windows, "/prog.bas", "/", true},
        {windows, "C:prog.bas", "", true},
        {windows, "src\\prog.bas", "src\\", false},
        {windows, "prog.bas", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderOf(c.style, c.path), c.folder) << c.path;
        EXPECT_EQ(isAbsolutePath(c.style, c.path), c.absolute) << c.path;
    }
}

TEST(PathStyle, FoldersAndProgramsAsTheSystemWritesThem) {
    EXPECT_EQ(withTrailingSeparator(posix, "/host"), "/host/");
    EXPECT_EQ(withTrailingSeparator(posix, "/host/"), "/host/");
    EXPECT_EQ(withTrailingSeparator(windows, "C:\\Halyard"), "C:\\Halyard\\");
    EXPECT_EQ(withTrailingSeparator(windows, "C:\\Halyard\\"), "C:\\Halyard\\");
    // A forward slash already counts as a Windows separator, so nothing is added or rewritten.
    EXPECT_EQ(withTrailingSeparator(windows, "C:/Halyard/"), "C:/Halyard/");
    EXPECT_EQ(executableName(posix, "Tiller"), "Tiller");
    EXPECT_EQ(executableName(windows, "Tiller"), "Tiller.exe");
}

}  // namespace
}  // namespace corvane
