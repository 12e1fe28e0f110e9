// The POSIX files on real folders: only regular files are read, writes go through links
// and keep permission bits, working files appear whole at close, and a signal that ends
// the run leaves no temporary behind.
#include "backends/posix/posix.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "support/socket_entry.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corvane-posix-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(root); }

    std::string path(const std::string& name) const { return (root / name).string(); }
    void write(const std::string& name, const std::string& bytes) const { std::ofstream(root / name, std::ios::binary) << bytes; }
    std::string read(const std::string& name) const {
        std::ifstream in(root / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The names in the folder, temporaries included.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(root)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path root;
    PosixFileSystem files;
};

// A Unix socket bound at the path, left in place as a file-system entry.

// Every kind of entry that is not a regular file is refused with its reason and without
// waiting, a FIFO without a writer included; a link to a regular file is read.
TEST_F(PosixFiles, ReadsRegularFilesOnly) {
    write("plain.bas", "x = 1\n");
    fs::create_symlink(root / "plain.bas", root / "link.bas");
    fs::create_directory(root / "folder.bas");
    ASSERT_EQ(::mkfifo(path("fifo.bas").c_str(), 0600), 0);
    ASSERT_TRUE(testing_support::bindSocketAt(path("socket.bas")));
    fs::create_symlink("/dev/zero", root / "zero.bas");
    struct Case {
        std::string path;
        bool read;
        std::string failure;
    };
    const Case cases[] = {
        {path("plain.bas"), true, ""},
        {path("link.bas"), true, ""},
        {path("missing.bas"), false, ""},
        {path("folder.bas"), false, "Is a directory"},
        {path("fifo.bas"), false, "Not a regular file"},
        {path("socket.bas"), false, "Not a regular file"},
        {path("zero.bas"), false, "Not a regular file"},
        {"/dev/urandom", false, "Not a regular file"},
        {path("plain.bas/inside"), false, "Not a directory"},
    };
    for (const Case& c : cases) {
        auto reading = std::async(std::launch::async, [&] { return files.readFile(c.path); });
        ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.path << " blocks";
        FileContent content = reading.get();
        EXPECT_EQ(content.read, c.read) << c.path;
        EXPECT_EQ(content.failure, c.failure) << c.path;
        if (c.read) {
            EXPECT_EQ(content.bytes, "x = 1\n") << c.path;
        }
    }
}

// A link is written through: the file it names gets the new text and keeps its mode,
// and the link stays a link. A read-only file is refused and kept.
TEST_F(PosixFiles, ReplacesThroughLinksKeepingPermissions) {
    fs::create_directory(root / "real");
    write("real/out.bas", "old");
    ::chmod(path("real/out.bas").c_str(), 0640);
    fs::create_symlink(root / "real" / "out.bas", root / "out.bas");
    EXPECT_EQ(files.replaceFile(path("out.bas"), "new"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(root / "out.bas"));
    EXPECT_EQ(read("real/out.bas"), "new");
    struct stat info {};
    ::stat(path("real/out.bas").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    write("locked.bas", "keep");
    ::chmod(path("locked.bas").c_str(), 0444);
    EXPECT_EQ(files.replaceFile(path("locked.bas"), "new"), "Permission denied");
    EXPECT_EQ(read("locked.bas"), "keep");

    fs::create_symlink(root / "nowhere" / "x.bas", root / "dangling.bas");
    EXPECT_EQ(files.replaceFile(path("dangling.bas"), "new"), "No such file or directory");
    EXPECT_EQ(names(), (std::vector<std::string>{"dangling.bas", "locked.bas", "out.bas", "real"}));
}

// In a sticky folder that everybody may write, a link that another user planted is not
// written through, as the kernel would not follow it either; the runner's own link is.
TEST_F(PosixFiles, LinksOfOtherUsersInASharedFolderAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: giving a link to another user";
    fs::create_directory(root / "shared");
    ::chmod(path("shared").c_str(), 01777);
    write("victim.txt", "not yours");
    fs::create_symlink(root / "victim.txt", root / "shared" / "planted_x.bas");
    ASSERT_EQ(::lchown(path("shared/planted_x.bas").c_str(), 12345, 12345), 0);
    EXPECT_EQ(files.replaceFile(path("shared/planted_x.bas"), "overwritten"), "A link of another user in a shared folder");
    EXPECT_EQ(read("victim.txt"), "not yours");
    fs::create_symlink(root / "victim.txt", root / "shared" / "own_x.bas");
    EXPECT_EQ(files.replaceFile(path("shared/own_x.bas"), "mine"), std::nullopt);
    EXPECT_EQ(read("victim.txt"), "mine");
}

// A working file is not there until it is closed, then whole; dropped unclosed, it
// leaves the old file and no temporary.
TEST_F(PosixFiles, WorkingFileAppearsWholeWhenClosed) {
    write("lineno.txt", "old run");
    CreatedFile created = files.createFile(path("lineno.txt"));
    ASSERT_TRUE(created.file) << created.failure;
    for (int i = 0; i < 100000; ++i) created.file->append("abcd");
    EXPECT_EQ(read("lineno.txt"), "old run");
    created.file->truncate();
    created.file->append("new run");
    EXPECT_EQ(created.file->close(), std::nullopt);
    EXPECT_EQ(read("lineno.txt"), "new run");

    CreatedFile dropped = files.createFile(path("lineno.txt"));
    dropped.file->append("never placed");
    dropped.file.reset();
    EXPECT_EQ(read("lineno.txt"), "new run");
    EXPECT_EQ(names(), std::vector<std::string>{"lineno.txt"});

    // Small pieces around one larger than the buffer keep their order.
    CreatedFile mixed = files.createFile(path("lineno.txt"));
    const std::string large(200000, 'b');
    mixed.file->append("a");
    mixed.file->append(large);
    mixed.file->append("c");
    EXPECT_EQ(mixed.file->close(), std::nullopt);
    EXPECT_EQ(read("lineno.txt"), "a" + large + "c");

    fs::create_directory(root / "folder.txt");
    EXPECT_EQ(files.createFile(path("folder.txt")).failure, "Is a directory");
    EXPECT_EQ(files.createFile(path("none/lineno.txt")).failure, "No such file or directory");
}

// A child makes a working file and an output temporary, then gets the signal: it ends by
// that signal, as it would have without the handler, and leaves only the old files.
TEST_F(PosixFiles, SignalsRemoveTheTemporaries) {
    write("lineno.txt", "old run");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            removeTemporariesOnSignals();
            CreatedFile created = files.createFile(path("lineno.txt"));
            created.file->append("partial");
            ::raise(signal);
            ::_exit(0);  // not reached: the signal ends the child
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(names(), std::vector<std::string>{"lineno.txt"}) << signal;
        EXPECT_EQ(read("lineno.txt"), "old run") << signal;
    }
}

}  // namespace
}  // namespace corvane
