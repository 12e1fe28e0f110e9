// The Win32 backend on real folders: whole-file writes, what is not read, identities,
// long and non-ASCII paths, and the splitting of the command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/win32/win32_files.h"
#include "backends/win32/win32_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Drives the Win32 backend in a fresh temporary folder and checks the outcome by other means, the
// standard library or direct Windows calls, so that a mistake made alike in its reading and
// writing still shows. Names go to the backend as UTF-8 text, which path() makes from the
// fixture's root. Calls report failure by an optional or a text instead of an exception, and
// counting the folder's entries afterwards reveals a temporary left behind. The last two suites
// need no folder: they cover the environment and the command line.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Win32Files : public ::testing::Test {
protected:
    // The counter value joins the process number in the folder's name, so tests of one process
    // also get separate folders and the entry counts start from zero.
    Win32Files() {
        wchar_t temporary[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temporary);
        LARGE_INTEGER clock{};
        QueryPerformanceCounter(&clock);
        // The process number alone may come again in a later test under Wine.
        root = fs::path(temporary) / (L"corvane-win32-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(clock.QuadPart));
        fs::create_directories(root);
    }
    // One test leaves old.txt read-only, and Windows does not delete such a file, so the write
    // permission is given back first. The error_code forms keep a destructor from throwing in the
    // tests that have no old.txt.
    ~Win32Files() override {
        std::error_code ignored;
        fs::permissions(root / "old.txt", fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    std::string path(const fs::path& name) { return narrowed((root / name).wstring()); }
    // Counts direct children only; a folder counts as one, whatever it holds.
    std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(root), {})); }

    fs::path root;
    Win32FileSystem files;
};

TEST_F(Win32Files, WholeFilesReplaceTheOldOnesAndLeaveNoTemporary) {
    EXPECT_EQ(files.replaceFile(path("out.txt"), "first"), std::nullopt);
    EXPECT_EQ(files.replaceFile(path("out.txt"), "second\r\n"), std::nullopt);
    EXPECT_EQ(readBytes(root / "out.txt"), "second\r\n");
    CreatedFile created = files.createFile(path("log.txt"));
    ASSERT_NE(created.file, nullptr) << created.failure;
    created.file->append("dropped");
    // Truncating drops what was appended so far while the file stays open, so the result must hold
    // the 100000 letters and no trace of "dropped".
    created.file->truncate();
    created.file->append(std::string(100000, 'x'));
    EXPECT_FALSE(fs::exists(root / "log.txt"));  // only once it is closed
    EXPECT_EQ(created.file->close(), std::nullopt);
    EXPECT_EQ(readBytes(root / "log.txt"), std::string(100000, 'x'));
    // These are out.txt and log.txt; a temporary that was not renamed or removed would be a third.
    EXPECT_EQ(entries(), 2u);
}

// The replaced file keeps its attributes, as a POSIX file keeps its permission bits.
TEST_F(Win32Files, ReplacedFileKeepsItsAttributes) {
    // The unnamed stream is closed at the end of this statement, so the old file is complete and
    // no longer open when it is replaced.
    std::ofstream(root / "hidden.txt") << "old";
    const std::wstring hidden = (root / "hidden.txt").wstring();
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(files.replaceFile(path("hidden.txt"), "new"), std::nullopt);
    EXPECT_EQ(readBytes(root / "hidden.txt"), "new");
    // The attribute has to be carried over on purpose: a new file simply moved over the old name
    // would bring its own attributes along.
    EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(Win32Files, WhatCannotBeWrittenKeepsTheOldFile) {
    std::ofstream(root / "old.txt") << "old";
    // Windows knows a single read-only attribute, so the write bits of owner, group and others are
    // all removed to set it.
    fs::permissions(root / "old.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_NE(files.replaceFile(path("old.txt"), "new"), std::nullopt);
    EXPECT_EQ(readBytes(root / "old.txt"), "old");
    fs::create_directories(root / "folder");
    EXPECT_EQ(files.createFile(path("folder")).failure, "Is a directory");
    // The parent folder does not exist, and creating a file must fail rather than make it.
    EXPECT_NE(files.createFile(path("missing\\out.txt")).failure, "");
    // Devices in every folder, with any extension: never written as if they were files.
    EXPECT_EQ(files.replaceFile(path("NUL.lib"), "lost"), "Not a regular file");
    for (const char* device : {"con", "COM1.bas", "aux.txt"})
        EXPECT_NE(files.replaceFile(path(device), "lost"), std::nullopt) << device;
    // What remains is old.txt and the folder; neither a refused write nor a device name may have
    // added an entry.
    EXPECT_EQ(entries(), 2u);
}

TEST_F(Win32Files, OnlyFilesOnADiskAreRead) {
    std::ofstream(root / "prog.bas", std::ios::binary) << "PRINT 1\r\n";
    EXPECT_EQ(files.readFile(path("prog.bas")).bytes, "PRINT 1\r\n");
    const FileContent missing = files.readFile(path("none.bas"));
    EXPECT_FALSE(missing.read);
    EXPECT_EQ(missing.failure, "");  // the reports already say it is not there
    EXPECT_EQ(files.readFile(narrowed(root.wstring())).failure, "Is a directory");
    // These go to the backend as they are, without the test folder in front. Whether a port or
    // console exists differs between machines, so the loop asks just for some reason, and the
    // exact text is checked for NUL alone.
    for (const char* device : {"NUL", "\\\\.\\NUL", "COM1", "CON"}) {
        const FileContent content = files.readFile(device);
        EXPECT_FALSE(content.read) << device;
        EXPECT_NE(content.failure, "") << device;
    }
    EXPECT_EQ(files.readFile("NUL").failure, "Not a regular file");
}

TEST_F(Win32Files, SpellingsOfOnePathAreOneFile) {
    std::ofstream(root / "a.txt") << "a";
    std::string backslashes = path("a.txt"), slashes = backslashes;
    for (char& c : slashes)
        if (c == '\\') c = '/';
    // Two missing identities would compare equal, so the test first makes sure that there is one.
    ASSERT_TRUE(files.identityOf(backslashes));
    EXPECT_EQ(files.identityOf(backslashes), files.identityOf(slashes));
    std::ofstream(root / "b.txt") << "b";
    EXPECT_NE(files.identityOf(backslashes), files.identityOf(path("b.txt")));
    EXPECT_EQ(files.identityOf(path("none.txt")), std::nullopt);
    EXPECT_TRUE(files.removeFile(backslashes));
    // The first call has removed the file, so the second finds nothing and says so.
    EXPECT_FALSE(files.removeFile(backslashes));
}

TEST_F(Win32Files, LongAndNonAsciiPaths) {
    fs::path deep = root;
    // Twelve levels of 30 letters and a separator add 372 characters to the root, well past the
    // 260 of MAX_PATH.
    for (int i = 0; i < 12; ++i) {
        deep /= std::wstring(30, static_cast<wchar_t>(L'a' + i));
        // Without this prefix CreateDirectoryW refuses long paths. The backend is later given the
        // path without it and has to cope by itself.
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep.wstring()).c_str(), nullptr));
    }
    const std::string longPath = narrowed(deep.wstring()) + "\\prog.bas";
    ASSERT_GT(longPath.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_EQ(files.replaceFile(longPath, "long"), std::nullopt);
    EXPECT_EQ(files.readFile(longPath).bytes, "long");
    EXPECT_EQ(files.entryInfo(longPath).size, 4);

    const std::string name = path(L"\u00E9t\u00E9 \u041C\u043E\u0441\u043A\u0432\u0430.bas");
    EXPECT_EQ(files.replaceFile(name, "\xE2\x82\xAC"), std::nullopt);
    EXPECT_EQ(files.readFile(name).bytes, "\xE2\x82\xAC");
    // Looking the file up by its wide name shows that the UTF-8 name was really converted; reading
    // it back through the backend would also succeed with a name garbled the same way twice.
    EXPECT_TRUE(fs::exists(root / L"\u00E9t\u00E9 \u041C\u043E\u0441\u043A\u0432\u0430.bas"));
    EXPECT_TRUE(files.removeFile(longPath));
    // RemoveDirectoryW takes only empty folders, so the file goes first and the levels follow from
    // the deepest up. After twelve steps deep is the root again, which is left to the fixture.
    for (int i = 0; i < 12; ++i, deep = deep.parent_path()) RemoveDirectoryW((L"\\\\?\\" + deep.wstring()).c_str());
}

TEST(Win32Environment, ProfileAndVariables) {
    Win32FileSystem files;
    SetEnvironmentVariableW(L"USERPROFILE", L"C:\\users\\\u00E9");
    EXPECT_EQ(files.homeFolder(), "C:\\users\\\xC3\xA9");
    // A variable that is set but empty must stay distinct from one that is not set: the first
    // gives an empty text, the second no value.
    SetEnvironmentVariableW(L"CORVANE_EMPTY", L"");
    EXPECT_EQ(files.environment("CORVANE_EMPTY"), "");
    EXPECT_EQ(files.environment("CORVANE_NOT_SET"), std::nullopt);
    EXPECT_EQ(files.pathStyle(), PathStyle::Windows);
}

// Quotes group and are dropped; a backslash is a letter, also before a quote.
TEST(Win32CommandLine, SplitAsTheHostEditorWritesIt) {
    using Words = std::vector<std::wstring>;
    // The first word, the program, is never among the results. In the second case the usual C
    // runtime rules would take the backslash and quote after Halyard as a literal quote and run on
    // into Tiller; here the quote closes the word and the backslash stays. A quote may also open
    // inside a word, so a"b c"d is the one word ab cd.
    const std::pair<const wchar_t*, Words> cases[] = {
        {L"corvane.exe a b c", {L"a", L"b", L"c"}},
        {L"\"C:\\Program Files\\corvane.exe\" \"C:\\my src\\p.bas\" \"C:\\Halyard\\\" Tiller",
         {L"C:\\my src\\p.bas", L"C:\\Halyard\\", L"Tiller"}},
        {L"corvane  \t a\"b c\"d  ", {L"ab cd"}},
        {L"corvane \"\" x", {L"", L"x"}},
        {L"corvane", {}},
        {L"corvane \"unclosed x", {L"unclosed x"}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(commandLineArguments(line), words) << narrowed(line);
}

}  // namespace
}  // namespace corvane
