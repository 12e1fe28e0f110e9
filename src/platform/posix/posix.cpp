#include "platform/posix/posix.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/text.h"

namespace corvane {
namespace {

bool writeAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

class PosixAppendFile : public AppendFile {
public:
    explicit PosixAppendFile(int fd) : fd_(fd) {}
    ~PosixAppendFile() override { ::close(fd_); }
    void append(const std::string& bytes) override { writeAll(fd_, bytes); }
    void truncate() override {
        if (::ftruncate(fd_, 0) != 0) return;  // a failed truncation is ignored like a failed write
    }

private:
    int fd_;
};

// The program's name first, then its arguments, then the null that ends the vector;
// the pointers refer to the strings given, which must outlive it.
std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The temporary of a replaced file: ".corvane-" and six random letters.
constexpr const char* temporaryPrefix = ".corvane-";
constexpr int temporaryLetters = 6;

// A file of a new name in the open folder, made as mkstemp makes one (readable and
// writable by the owner alone, never an existing file); its name goes into `name`.
int createTemporaryIn(int folder, std::string& name) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr int attempts = 100;
    std::random_device random;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        name = temporaryPrefix;
        for (int i = 0; i < temporaryLetters; ++i) name += letters[random() % (sizeof letters - 1)];
        int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAndClose(int fd, const std::string& bytes) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, bytes);
    return (::close(fd) == 0) && ok;
}

}  // namespace

std::unique_ptr<AppendFile> PosixFileSystem::createFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixAppendFile>(fd);
}

// A temporary file in the same folder, renamed over the target once it is complete, so
// that a reader never sees a partly written file and a failed write loses nothing. The
// temporary is named relative to the open folder: a target near the longest path the
// system allows has a valid name, and so has its temporary then.
bool PosixFileSystem::replaceFile(const std::string& path, const std::string& bytes) {
    const std::string folderPath = folderOf(path);
    const std::string name = path.substr(folderPath.size());
    int folder = ::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    std::string temp;
    int fd = createTemporaryIn(folder, temp);
    bool ok = fd >= 0 && writeAndClose(fd, bytes) && ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
    if (!ok && fd >= 0) ::unlinkat(folder, temp.c_str(), 0);
    ::close(folder);
    return ok;
}

std::optional<std::string> PosixFileSystem::readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));  // a file that grows meanwhile still reads whole
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

std::string PosixFileSystem::currentFolder() {
    std::string folder(4096, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return "./";
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

std::string PosixFileSystem::homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) return entry->pw_dir;
    return "/";
}

std::optional<std::string> PosixFileSystem::environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

EntryInfo PosixFileSystem::entryInfo(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, S_ISDIR(info.st_mode), static_cast<std::int64_t>(info.st_size)};
}

std::optional<FileIdentity> PosixFileSystem::identityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool PosixFileSystem::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// An argument vector, never a shell, so that no name in a source can change the command.
// Standard error comes back through a pipe, kept up to a limit and read to its end, so
// that a talkative program can neither block nor fill the memory.
ProgramRun PosixProcesses::runAndWait(const std::string& program, const std::vector<std::string>& args) {
    static constexpr std::size_t keptErrorText = 64 * 1024;
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return {false, -1, std::strerror(errno)};
    std::vector<char*> argv = argumentVector(program, args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    pid_t child = 0;
    int failed = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);
    if (failed != 0) {
        ::close(errorPipe[0]);
        return {false, -1, std::strerror(failed)};
    }
    ProgramRun result{true, -1, {}};
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(errorPipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.errorText.append(buffer, std::min(static_cast<std::size_t>(got), keptErrorText - result.errorText.size()));
    }
    ::close(errorPipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

namespace {

// The detached program in a session of its own, in its working folder, reading nothing
// from the run's standard input; posix_spawn reports a start that fails (no such folder,
// no execute permission, an interpreter that is missing), not only a failed fork.
int spawnInSessionOf(const std::string& program, char* const argv[], const std::string& workingFolder) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    int failed = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed;
}

}  // namespace

// An intermediate child starts the program and ends at once, so that the program is
// adopted by init, outlives the run and leaves no zombie behind; the outcome of the start
// comes back through a pipe.
std::optional<std::string> PosixProcesses::startDetached(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         const std::string& workingFolder) {
    std::vector<char*> argv = argumentVector(program, args);
    int outcome[2];
    if (::pipe2(outcome, O_CLOEXEC) != 0) return std::string(std::strerror(errno));
    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(outcome[0]);
        ::close(outcome[1]);
        return std::string(std::strerror(error));
    }
    if (child == 0) {
        int failed = spawnInSessionOf(program, argv.data(), workingFolder);
        ssize_t written = ::write(outcome[1], &failed, sizeof failed);
        ::_exit(written == sizeof failed ? 0 : 1);
    }
    ::close(outcome[1]);
    int failed = 0;
    ssize_t got = 0;
    do got = ::read(outcome[0], &failed, sizeof failed);
    while (got < 0 && errno == EINTR);
    ::close(outcome[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got != sizeof failed) return std::string("the start was interrupted");
    if (failed != 0) return std::string(std::strerror(failed));
    return std::nullopt;
}

// By default glibc raises the threshold of mapped blocks to the largest block freed so
// far (up to 32 MiB): when the source is read again, the growing buffer then leaves
// each of its steps behind in the heap, nearly the size of the source again, at the
// peak of the run. A fixed threshold keeps blocks of 128 KiB and more mapped on their
// own and gives them back when they are freed.
void keepLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace corvane
