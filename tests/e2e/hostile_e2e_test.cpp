// End-to-end tests of the binary against hostile and unlucky file systems: entries that
// are not regular files, a large sparse include under a memory limit, links and read-only
// outputs, names that try to reach other folders, a full data folder, runs at the same
// time and signals in the middle of a run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <set>

#include "e2e/sandbox.h"
#include "support/socket_entry.h"

namespace {

using namespace corvane::e2e;
using namespace std::chrono_literals;

// The entries of the folder whose names start as the run's temporaries do.
std::set<std::string> temporariesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".corvane-")) names.insert(entry.path().filename().string());
    return names;
}


// Source lines of a plain program, numbered so that no two are alike.
std::string programOf(int lines) {
    std::string text = "'target COM3\r\n";
    for (int i = 0; i < lines; ++i) text += "PRINT \"line " + std::to_string(i) + " of the program\" ' note\r\n";
    return text;
}

class Hostile : public ::testing::Test {
protected:
    Sandbox box;
    fs::path data = box.host / "DATA";
    std::string host = box.host.string() + "/";

    RunResult run(const std::vector<std::string>& args) { return box.runArgs(args); }
    // The run with its address space limited to `bytes`, as `ulimit -v` would.
    RunResult runWithMemoryLimit(const std::vector<std::string>& args, std::uint64_t bytes) {
        std::vector<std::string> limited{"--as=" + std::to_string(bytes), CORVANE_BINARY};
        limited.insert(limited.end(), args.begin(), args.end());
        return runProgram("/usr/bin/prlimit", limited, box.environment, box.root, box.root / "scratch");
    }
};

// A device, a FIFO or a socket is no file to read: the directive's report says so at once,
// and nothing waits on it or reads it to the end.
TEST_F(Hostile, EntriesThatAreNoRegularFileGetTheirDirectivesReport) {
    fs::create_symlink("/dev/urandom", box.src / "random.inc");
    ASSERT_EQ(::mkfifo((box.src / "pipe.inc").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((box.src / "fifo.bas").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((box.root / "z_tbl.bas").c_str(), 0600), 0);
    ASSERT_TRUE(corvane::testing_support::bindSocketAt(box.src / "socket.inc"));
    const std::string src = box.src.string() + "/";
    struct Case {
        const char* name;
        std::string sourceText;  // written to src/prog.bas unless empty
        std::vector<std::string> args;
        std::string report;
    };
    const Case cases[] = {
        {"include of /dev/zero", "#INCLUDE /dev/zero\r\n", {"prog.bas", host, "Halyard"},
         missingIncludeText("prog.bas", 1, "/dev/zero", "Not a regular file")},
        {"include of /dev/urandom through a link", "#INCLUDE random.inc\r\n", {src + "prog.bas", host, "Halyard"},
         missingIncludeText(src + "prog.bas", 1, src + "random.inc", "Not a regular file")},
        {"include of a FIFO", "#INCLUDE pipe.inc\r\n", {src + "prog.bas", host, "Tiller"},
         missingIncludeText(src + "prog.bas", 1, src + "pipe.inc", "Not a regular file")},
        {"include of a socket", "#INCLUDE socket.inc\r\n", {src + "prog.bas", host, "PIOCHECK"},
         missingIncludeText(src + "prog.bas", 1, src + "socket.inc", "Not a regular file")},
        {"source that is a FIFO", "", {src + "fifo.bas", host, "Halyard"},
         fatalConsoleText({"The passed Halyard .bas file cannot be opened", "File Not FOUND :" + src + "fifo.bas",
                           "Check that the Halyard Action menu is passing the correct parameters",
                           "Not a regular file"})},
        {"generated array file that is a FIFO", "#ARRAYINCLUDE tbl\r\n", {src + "prog.bas", host, "Halyard"},
         diagnostic(src + "prog.bas", 1, "generated array file z_tbl.bas not found: Not a regular file") +
             fatalConsoleText({"A file referenced by an  #ARRAYINCLUDE directive cannot be found",
                               "File Not FOUND :z_tbl.bas", "Not a regular file"})},
    };
    for (const Case& c : cases) {
        if (!c.sourceText.empty()) writeBytes(box.src / "prog.bas", c.sourceText);
        box.folder = c.args[0].front() == '/' ? box.root : box.src;
        RunResult result = run(c.args);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, c.report) << c.name;
        EXPECT_FALSE(fs::exists(box.src / "prog_x.bas")) << c.name;
    }
}

// An include of 128 MiB (a sparse file: one line of zero bytes) fits in 640 MiB of
// address space, a little over twice its size; one of 1 GiB does not, and the run ends in
// the fatal report instead of a crash.
TEST_F(Hostile, LargeSparseIncludeUnderAMemoryLimit) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    for (const auto& [size, fits] : {std::pair{128 * MiB, true}, std::pair{1024 * MiB, false}}) {
        fs::remove(box.src / "prog_x.bas");
        writeBytes(box.src / "big.inc", "");
        fs::resize_file(box.src / "big.inc", size);
        writeBytes(box.src / "prog.bas", "#INCLUDE big.inc\r\n");
        RunResult result = runWithMemoryLimit({(box.src / "prog.bas").string(), host, "Halyard"}, 640 * MiB);
        const std::string marker = "'-------------*** Included big.inc ***-----------\r\n\r\n";
        if (fits) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(fs::file_size(box.src / "prog_x.bas"), marker.size() + size + 4);  // its line end, an empty line
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, fatalConsoleText({"Out of memory"}));
            EXPECT_FALSE(fs::exists(box.src / "prog_x.bas"));
        }
    }
}

// An output that is a link is written through it: the file it names is updated and keeps
// its permission bits, and the link stays. An output made read-only is not replaced.
TEST_F(Hostile, OutputThroughALinkAndAReadOnlyOutput) {
    writeBytes(box.src / "prog.bas", "PRINT 1\r\n");
    fs::create_directories(box.root / "kept");
    writeBytes(box.root / "kept" / "real_x.bas", "old");
    fs::permissions(box.root / "kept" / "real_x.bas", fs::perms(0640));
    fs::create_symlink(box.root / "kept" / "real_x.bas", box.src / "prog_x.bas");
    RunResult linked = run({(box.src / "prog.bas").string(), host, "Halyard"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(box.src / "prog_x.bas"));
    EXPECT_EQ(readBytes(box.root / "kept" / "real_x.bas"), "PRINT 1\r\n");
    EXPECT_EQ(fs::status(box.root / "kept" / "real_x.bas").permissions(), fs::perms(0640));

    ASSERT_NE(box.started(), "");  // the stand-in has written its record before it is cleared
    fs::remove(box.src / "prog_x.bas");
    fs::remove(box.root / "started.txt");
    writeBytes(box.src / "prog_x.bas", "the user's own");
    fs::permissions(box.src / "prog_x.bas", fs::perms(0444));
    RunResult readOnly = run({(box.src / "prog.bas").string(), host, "Halyard"});
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_EQ(readOnly.err, fatalConsoleText({" cant open " + (box.src / "prog_x.bas").string(), "Permission denied"}));
    EXPECT_EQ(readBytes(box.src / "prog_x.bas"), "the user's own");
    EXPECT_EQ(box.started(300ms), "");
}

// Names in a source cannot make the run overwrite what it does not own: a library file
// always ends in ".lib" and is never the source, and an array name with a folder in it
// writes nothing.
TEST_F(Hostile, NamesInTheSourceDoNotReachOtherFiles) {
    fs::create_directories(box.root / "home" / ".lib");
    fs::create_directories(box.root / "home" / "a" / "b" / "z_");
    writeBytes(box.root / "home" / ".bashrc", "the user's shell start-up");
    box.folder = box.root / "home" / "a" / "b";
    const std::string section = "#LIBRARYSTART\r\nSUB A\r\n#LIBRARYEND\r\n";
    struct Case {
        const char* sourceName;
        std::string source;
        fs::path written;  // the library file the run writes, if any
    };
    const Case cases[] = {
        {"prog.lib.bas", "#LIBRARYLOAD ../../../src/prog.lib.bas\r\n" + section, box.src / "prog.lib.bas.lib"},
        {"prog.lib", "#LIBRARYLOAD ../../../src/prog.lib\r\n" + section, {}},
        {"shell.bas", "#LIBRARYLOAD ../../.lib/../.bashrc\r\n" + section, box.root / "home" / ".bashrc.lib"},
        {"array.bas", "#ARRAYGENERATE\r\n#ARRAYSTART integer x /../../../name\r\n1\r\n#ARRAYEND\r\n", {}},
    };
    for (const Case& c : cases) {
        writeBytes(box.src / c.sourceName, c.source);
        run({(box.src / c.sourceName).string(), host, "Halyard"});
        EXPECT_EQ(readBytes(box.src / c.sourceName), c.source) << c.sourceName;
        EXPECT_EQ(readBytes(box.root / "home" / ".bashrc"), "the user's shell start-up") << c.sourceName;
        if (!c.written.empty()) {
            EXPECT_EQ(readBytes(c.written), "SUB A\r\n") << c.sourceName;
        }
    }
    for (const fs::path& folder : {box.root, box.root / "home", box.root / "home" / "a", box.folder})
        for (const char* name : {"name.cfg", "name.bas", "z_name.cfg", "z_name.bas"})
            EXPECT_FALSE(fs::exists(folder / name)) << folder / name;
}

// On a full data folder (a small tmpfs) the line map cannot be written whole: the run says
// so with the reason before it starts anything, and the line map of the run before stays.
TEST_F(Hostile, FullDataFolderIsReported) {
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "needs root: mounting a small tmpfs: " << std::strerror(errno);
    writeBytes(data / "lineno.txt", "of the run before");
    std::ofstream(data / "filler", std::ios::binary) << std::string(52 * 1024, 'x');
    writeBytes(box.src / "prog.bas", programOf(20000));
    RunResult result = run({(box.src / "prog.bas").string(), host, "Tiller"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, fatalConsoleText({"Failed to created file " + data.string() + "/lineno.txt",
                                            "No space left on device"}));
    EXPECT_EQ(readBytes(data / "lineno.txt"), "of the run before");
    EXPECT_TRUE(temporariesIn(data).empty());
    EXPECT_EQ(box.started(300ms), "");
    ::umount(data.c_str());
}

// On a data folder mounted read-only the working files cannot be made: the report gives the
// system's reason, for a working file already there too.
TEST_F(Hostile, ReadOnlyDataFolderIsReportedAsSuch) {
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "needs root: mounting a small tmpfs: " << std::strerror(errno);
    writeBytes(data / "PasmErrors.txt", "of the run before");
    ASSERT_EQ(::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    writeBytes(box.src / "prog.bas", "'target COM3\r\nx = 1\r\n");
    for (const char* mode : {"Halyard", "Tiller"}) {
        RunResult result = run({(box.src / "prog.bas").string(), host, mode});
        EXPECT_EQ(result.status, 1) << mode;
        const std::string first = std::string(mode) == "Tiller" ? "/lineno.txt" : "/PasmErrors.txt";
        EXPECT_EQ(result.err, fatalConsoleText({"Failed to created file " + data.string() + first,
                                                "Read-only file system"}))
            << mode;
    }
    EXPECT_EQ(readBytes(data / "PasmErrors.txt"), "of the run before");
    ::umount(data.c_str());
}

// Eight runs of one source at once: every working file and the output is one run's whole
// file, the same as a single run writes, and no temporary is left.
TEST_F(Hostile, RunsAtTheSameTimeLeaveOneRunsWholeFiles) {
    writeBytes(box.src / "prog.bas", programOf(20000) + "#PIOSTART\r\nbogus\r\n#PIOEND\r\n");
    const std::vector<std::string> args{(box.src / "prog.bas").string(), host, "Tiller"};
    ASSERT_EQ(run(args).status, 2);
    const std::string lineMap = readBytes(data / "lineno.txt"), errors = readBytes(data / "PasmErrors.txt"),
                      output = readBytes(box.src / "prog_x.bas");
    ASSERT_FALSE(lineMap.empty());

    std::vector<pid_t> runs;
    for (int i = 0; i < 8; ++i) {
        fs::path scratch = box.root / "scratch" / std::to_string(i);
        fs::create_directories(scratch);
        runs.push_back(spawnProgram(CORVANE_BINARY, args, box.environment, box.root, scratch / "out", scratch / "err"));
    }
    for (pid_t child : runs) EXPECT_EQ(waitWithTimeout(child), 2);
    EXPECT_EQ(readBytes(data / "lineno.txt"), lineMap);
    EXPECT_EQ(readBytes(data / "PasmErrors.txt"), errors);
    EXPECT_EQ(readBytes(box.src / "prog_x.bas"), output);
    EXPECT_TRUE(temporariesIn(data).empty());
    EXPECT_TRUE(temporariesIn(box.src).empty());
}

// Polls the folder for a temporary of the run until it ends; true when one was seen.
bool temporaryAppears(const fs::path& folder, pid_t run) {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        if (!temporariesIn(folder).empty()) return true;
        int status = 0;
        if (::waitpid(run, &status, WNOHANG) == run) return false;
    }
    return false;
}

int signalThatEnded(pid_t run) {
    int status = 0;
    ::waitpid(run, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A signal in the middle of the run ends it as the signal would, and removes the files
// it was building: the working files while the source is read, the output as it is
// written. What the run before left stays as it was.
TEST_F(Hostile, SignalsLeaveNoTemporaries) {
    writeBytes(data / "lineno.txt", "of the run before");
    writeBytes(box.src / "prog.bas", programOf(400000));
    const std::vector<std::string> args{(box.src / "prog.bas").string(), host, "Tiller"};
    const fs::path scratch = box.root / "scratch";
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        pid_t child = spawnProgram(CORVANE_BINARY, args, box.environment, box.root, scratch / "out", scratch / "err");
        ASSERT_TRUE(temporaryAppears(data, child)) << signal;
        ::kill(child, signal);
        EXPECT_EQ(signalThatEnded(child), signal);
        EXPECT_TRUE(temporariesIn(data).empty()) << signal;
        EXPECT_EQ(readBytes(data / "lineno.txt"), "of the run before") << signal;
    }
    // The output's temporary lives only while it is written: a few tries catch it.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        fs::remove(box.src / "prog_x.bas");
        pid_t child = spawnProgram(CORVANE_BINARY, args, box.environment, box.root, scratch / "out", scratch / "err");
        caught = temporaryAppears(box.src, child);
        if (caught) ::kill(child, SIGTERM);
        signalThatEnded(child);
        EXPECT_TRUE(temporariesIn(box.src).empty());
    }
    ASSERT_TRUE(caught) << "the output's temporary was never seen";
    EXPECT_FALSE(fs::exists(box.src / "prog_x.bas"));
}

// A host folder given without its trailing separator is the same folder.
TEST_F(Hostile, HostFolderWithoutItsSeparator) {
    writeBytes(box.src / "prog.bas", "'target COM3\r\n");
    RunResult result = run({(box.src / "prog.bas").string(), box.host.string(), "Tiller"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(data / "lineno.txt"));
    EXPECT_NE(box.started(), "");
}

}  // namespace
