#include "backends/posix/posix.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/large_text.h"
#include "core/path_style.h"

namespace corvane {
namespace {

// Writes every byte; false with errno set when the file takes no more.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The reasons the reports give, in the system's words.
std::string reasonOf(int error) { return std::strerror(error); }

std::string kindFailure(mode_t mode) { return S_ISDIR(mode) ? reasonOf(EISDIR) : "Not a regular file"; }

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
constexpr std::size_t temporaryNameSize = std::char_traits<char>::length(temporaryPrefix) + temporaryLetters + 1;

// The temporaries that exist at this moment, each as its open folder and its name there,
// so that a signal handler can remove them without allocating or building a path.
struct LiveTemporary {
    std::atomic<int> folder{-1};  // set last, cleared first: a handler sees whole entries
    char name[temporaryNameSize] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int liveTemporarySlots = 16;
LiveTemporary liveTemporaries[liveTemporarySlots];

// The slot of the temporary, or -1 when all are taken (it is then not removed on a signal).
int noteLiveTemporary(int folder, const std::string& name) {
    for (int slot = 0; slot < liveTemporarySlots; ++slot) {
        LiveTemporary& entry = liveTemporaries[slot];
        if (entry.folder.load() >= 0) continue;
        std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
        entry.folder.store(folder);
        return slot;
    }
    return -1;
}

void forgetLiveTemporary(int slot) {
    if (slot >= 0) liveTemporaries[slot].folder.store(-1);
}

// The signals on which the temporaries are removed.
constexpr int cleanupSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ};

// Holds the cleanup signals back in its scope, so that a temporary is never on disk
// without being noted: a signal that comes meanwhile is handled when the scope ends.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : cleanupSignals) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

extern "C" void removeLiveTemporaries(int signal) {
    for (LiveTemporary& entry : liveTemporaries) {
        int folder = entry.folder.load();
        if (folder >= 0) ::unlinkat(folder, entry.name, 0);
    }
    ::raise(signal);  // the handler was reset: the signal now ends the run as it would have
}

// A file of a new name in the open folder, made as mkstemp makes one (readable and
// writable by the owner alone, never an existing file); its name goes into `name`.
// Random bytes for a temporary's name from the kernel, one call for the whole name; the
// clock and the process number when the kernel gives none.
void fillRandomly(unsigned char* bytes, std::size_t count) {
    if (::getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count)) return;
    std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<std::uint64_t>(::getpid()) << 32);
    for (std::size_t i = 0; i < count; ++i, mix = mix * 6364136223846793005ULL + 1442695040888963407ULL)
        bytes[i] = static_cast<unsigned char>(mix >> 56);
}

int createTemporaryIn(int folder, std::string& name) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        unsigned char bytes[temporaryLetters];
        fillRandomly(bytes, sizeof bytes);
        name = temporaryPrefix;
        for (unsigned char byte : bytes) name += letters[byte % (sizeof letters - 1)];
        int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A temporary in the folder of the file it is to replace, both named relative to the
// open folder: a target near the longest path the system allows has a valid name, and
// so has its temporary then.
struct Temporary {
    int folder = -1;
    int fd = -1;
    std::string name;
    std::string targetName;
    int slot = -1;
};

// Where a write to the path lands: the path, or the file that a symbolic link there
// names; the failure when it may not be written.
struct WriteTarget {
    std::string path;
    std::optional<struct stat> existing;
    std::string failure;
};

// Why the file may not be written, as the system says it («Read-only file system» on a
// file system mounted so), or 0 when it may.
int writeDenial(const std::string& path, const struct stat& info) {
    if ((info.st_mode & 0222) == 0) return EACCES;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 ? errno : 0;
}

// The kernel's rule for links in shared folders (protected_symlinks): in a sticky folder
// that everybody may write, a link is followed only when it belongs to the runner or to
// the folder's owner, so that a link another user planted there redirects nothing.
bool mayFollow(const std::string& path, const struct stat& link) {
    if (link.st_uid == ::geteuid()) return true;
    struct stat folder {};
    const std::string folderPath = folderOf(PathStyle::Posix, path);
    if (::stat(folderPath.empty() ? "." : folderPath.c_str(), &folder) != 0) return false;
    bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == folder.st_uid;
}

WriteTarget writeTargetOf(const std::string& path) {
    WriteTarget target{path, std::nullopt, {}};
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (!mayFollow(path, info)) return {path, std::nullopt, "A link of another user in a shared folder"};
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return {path, std::nullopt, reasonOf(errno)};
        target.path = resolved;
        std::free(resolved);
    }
    if (::stat(target.path.c_str(), &info) != 0) return target;
    if (!S_ISREG(info.st_mode)) target.failure = kindFailure(info.st_mode);
    else if (const int denial = writeDenial(target.path, info)) target.failure = reasonOf(denial);
    target.existing = info;
    return target;
}

// The temporary gets the permission bits and, where it may, the owner of the file it
// replaces; a new file gets what the umask leaves of read and write for all.
void takeOverPermissions(int fd, const std::optional<struct stat>& existing) {
    if (!existing) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    ::fchmod(fd, existing->st_mode & 07777);
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
            // Only the owner's own groups, or root, may give a file away: it then stays the runner's.
        }
    }
}

void discardTemporary(Temporary& temporary) {
    if (temporary.fd >= 0) ::close(temporary.fd);
    if (temporary.folder >= 0) {
        ::unlinkat(temporary.folder, temporary.name.c_str(), 0);
        forgetLiveTemporary(temporary.slot);
        ::close(temporary.folder);
    }
    temporary = Temporary{};
}

// Opens the temporary for the path, or gives the reason why the path cannot be written.
std::optional<std::string> startTemporary(const std::string& path, Temporary& temporary) {
    WriteTarget target = writeTargetOf(path);
    if (!target.failure.empty()) return target.failure;
    const std::string folderPath = folderOf(PathStyle::Posix, target.path);
    temporary.targetName = target.path.substr(folderPath.size());
    temporary.folder = ::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (temporary.folder < 0) return reasonOf(errno);
    {
        SignalsHeld held;
        temporary.fd = createTemporaryIn(temporary.folder, temporary.name);
        if (temporary.fd >= 0) temporary.slot = noteLiveTemporary(temporary.folder, temporary.name);
    }
    if (temporary.fd < 0) {
        int error = errno;
        ::close(temporary.folder);
        temporary = Temporary{};
        return reasonOf(error);
    }
    takeOverPermissions(temporary.fd, target.existing);
    return std::nullopt;
}

// Closes the temporary and renames it over its target; it is removed when that fails.
std::optional<std::string> placeTemporary(Temporary& temporary) {
    int fd = std::exchange(temporary.fd, -1);
    if (::close(fd) != 0 ||
        ::renameat(temporary.folder, temporary.name.c_str(), temporary.folder, temporary.targetName.c_str()) != 0) {
        std::string reason = reasonOf(errno);
        discardTemporary(temporary);
        return reason;
    }
    forgetLiveTemporary(temporary.slot);
    ::close(temporary.folder);
    temporary = Temporary{};
    return std::nullopt;
}

// A working file gathers small appends (a line map entry is four bytes) into large
// writes; the first failure is kept and makes close() leave the old file in place.
class PosixAppendFile : public AppendFile {
public:
    explicit PosixAppendFile(Temporary temporary) : temporary_(std::move(temporary)) {}
    ~PosixAppendFile() override { discardTemporary(temporary_); }
    // A piece as large as the buffer goes to the file at once, after what is buffered.
    void append(std::string_view bytes) override {
        if (buffer_.size() + bytes.size() > bufferSize) flush();
        if (bytes.size() < bufferSize) {
            buffer_.append(bytes);
        } else if (error_ == 0 && !writeAll(temporary_.fd, bytes.data(), bytes.size())) {
            error_ = errno;
        }
    }
    void truncate() override {
        buffer_.clear();
        error_ = 0;
        if (::ftruncate(temporary_.fd, 0) != 0 || ::lseek(temporary_.fd, 0, SEEK_SET) != 0) error_ = errno;
    }
    std::optional<std::string> close() override {
        flush();
        if (error_ != 0) {
            discardTemporary(temporary_);
            return reasonOf(error_);
        }
        return placeTemporary(temporary_);
    }

private:
    static constexpr std::size_t bufferSize = 64 * 1024;
    void flush() {
        if (error_ == 0 && !writeAll(temporary_.fd, buffer_.data(), buffer_.size())) error_ = errno;
        buffer_.clear();
    }
    Temporary temporary_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace

CreatedFile PosixFileSystem::createFile(const std::string& path) {
    Temporary temporary;
    if (std::optional<std::string> failure = startTemporary(path, temporary)) return {nullptr, *failure};
    return {std::make_unique<PosixAppendFile>(std::move(temporary)), {}};
}

// The temporary is renamed over the target once it is complete, so that a reader never
// sees a partly written file and a failed write loses nothing.
std::optional<std::string> PosixFileSystem::replaceFile(const std::string& path, const std::string& bytes) {
    Temporary temporary;
    if (std::optional<std::string> failure = startTemporary(path, temporary)) return failure;
    if (!writeAll(temporary.fd, bytes.data(), bytes.size())) {
        std::string reason = reasonOf(errno);
        discardTemporary(temporary);
        return reason;
    }
    return placeTemporary(temporary);
}

// The kind is checked before the file is opened and again on the open file, which is
// opened without waiting: a FIFO named here, or put in its place meanwhile, is never
// waited on, and a device is never read.
FileContent PosixFileSystem::readFile(const std::string& path) { return readFileInto(path, {}); }

FileContent PosixFileSystem::readFileInto(const std::string& path, std::string room) {
    auto failed = [](int error) { return FileContent{false, {}, error == ENOENT ? std::string() : reasonOf(error)}; };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) return {false, {}, kindFailure(info.st_mode)};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failed(errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {false, {}, kindFailure(info.st_mode)};
    }
    FileContent content{true, std::move(room), {}};
    content.bytes.clear();
    reserveLargeText(content.bytes, static_cast<std::size_t>(info.st_size));  // a file that grows meanwhile still reads whole
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            ::close(fd);
            return failed(error);
        }
        if (got == 0) break;
        content.bytes.append(buffer, static_cast<std::size_t>(got));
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
std::string runningProgramFolder() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || path.front() != '/' ? std::string() : path.substr(0, slash);
}

// The program's file in the program folder when one of that name may be run there;
// otherwise the name as given, for posix_spawnp's search through PATH.
std::string PosixProcesses::programToStart(const std::string& program) const {
    if (programFolder_.empty() || program.find('/') != std::string::npos) return program;
    const std::string beside = programFolder_ + "/" + program;
    struct stat info {};
    if (::stat(beside.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(beside.c_str(), X_OK) == 0)
        return beside;
    return program;
}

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
    int failed = ::posix_spawnp(&child, programToStart(program).c_str(), &actions, nullptr, argv.data(), environ);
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
// no execute permission, an interpreter that is missing), not only a failed fork. The
// child of a failed start is reaped at once.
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
    if (failed != 0 && child > 0)
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    return failed;
}

}  // namespace

// The program is started straight from the run and not waited for: it outlives the run,
// which ends soon after, and is then adopted by init, which reaps it. (An intermediate
// child to start it would cost a fork of the whole run.)
std::optional<std::string> PosixProcesses::startDetached(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         const std::string& workingFolder) {
    std::vector<char*> argv = argumentVector(program, args);
    if (int failed = spawnInSessionOf(program, argv.data(), workingFolder)) return std::string(std::strerror(failed));
    return std::nullopt;
}

// By default glibc raises the threshold of mapped blocks to the largest block freed so
// far (up to 32 MiB): a growing text (the output, a long line) then leaves each of its
// steps behind in the heap, at the peak of the run. A fixed threshold keeps blocks of 128 KiB and more mapped on their
// own and gives them back when they are freed.
void keepLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

// A signal the caller ignores (nohup's SIGHUP) stays ignored.
void removeTemporariesOnSignals() {
    for (int signal : cleanupSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction removing {};
        removing.sa_handler = removeLiveTemporaries;
        removing.sa_flags = SA_RESETHAND;
        sigemptyset(&removing.sa_mask);
        ::sigaction(signal, &removing, nullptr);
    }
}

}  // namespace corvane
