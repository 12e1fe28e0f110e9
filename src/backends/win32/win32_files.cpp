#include "backends/win32/win32_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "backends/win32/win32_text.h"
#include "core/path_style.h"

namespace corvane {
namespace {

constexpr PathStyle windows = PathStyle::Windows;

// The path as the API takes it. A long one is made absolute and given the "\\?\" prefix,
// which lifts the limit of MAX_PATH characters; the prefix turns off the API's own
// reading of "/", ".." and ".", which GetFullPathNameW has done by then.
std::wstring apiPath(const std::string& path) {
    std::wstring wide = widened(path);
    constexpr std::size_t roomForATemporary = 16;
    if (wide.size() + roomForATemporary < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string lastError() { return systemMessage(GetLastError()); }

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Another run that replaces the same file holds it for a moment, and Windows refuses to
// open or replace it meanwhile (access denied, a sharing violation), where POSIX renames
// never wait. Such a refusal is tried again for up to two seconds; a file that stays
// refused is reported as such.
constexpr int busyAttempts = 200;
constexpr DWORD busyRetryMilliseconds = 10;

bool isBusy(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Calls attempt until it succeeds, fails for another reason or the time is up; the last
// error is that of the last attempt.
template <class Attempt>
bool unlessBusy(Attempt attempt) {
    for (int tried = 1;; ++tried) {
        if (attempt()) return true;
        const DWORD error = GetLastError();
        if (!isBusy(error) || tried == busyAttempts) {
            SetLastError(error);
            return false;
        }
        Sleep(busyRetryMilliseconds);
    }
}

// The reasons shared with the POSIX build, in the same words.
constexpr const char* isAFolder = "Is a directory";
constexpr const char* notARegularFile = "Not a regular file";

// Writes every byte; false when the file takes no more.
bool writeAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, piece, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// The temporaries that exist at this moment, so that a console event can remove them.
std::mutex liveTemporariesLock;
std::set<std::wstring> liveTemporaries;

void noteLiveTemporary(const std::wstring& path) {
    std::lock_guard<std::mutex> held(liveTemporariesLock);
    liveTemporaries.insert(path);
}

void forgetLiveTemporary(const std::wstring& path) {
    std::lock_guard<std::mutex> held(liveTemporariesLock);
    liveTemporaries.erase(path);
}

BOOL WINAPI removeLiveTemporaries(DWORD) {
    std::lock_guard<std::mutex> held(liveTemporariesLock);
    for (const std::wstring& path : liveTemporaries) DeleteFileW(path.c_str());
    liveTemporaries.clear();
    return FALSE;  // the event then ends the run as it would have
}

// Letters for a temporary's name that no other run at the same moment picks: the clock,
// the process and a counter, mixed; the file is made only when its name is new.
std::wstring temporaryLetters() {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER clock{};
    QueryPerformanceCounter(&clock);
    std::uint64_t mix = static_cast<std::uint64_t>(clock.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 32) ^
                        (std::uint64_t{counter++} * 0x9E3779B97F4A7C15ULL);
    static constexpr wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring name;
    for (int i = 0; i < 6; ++i, mix = mix * 6364136223846793005ULL + 1442695040888963407ULL)
        name += letters[(mix >> 33) % (std::size(letters) - 1)];
    return name;
}

// Where a write to the path lands: the path, or the file that a symbolic link there
// names; the failure when it may not be written.
struct WriteTarget {
    std::wstring path;
    std::string failure;
};

std::wstring finalPathOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring final(32768, L'\0');
    final.resize(GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED));
    CloseHandle(file);
    return final.empty() ? path : final;
}

// A name that opens something other than a file on a disk: a device (NUL, CON and COM1
// are devices in every folder and with any extension) or a pipe.
bool namesNoDiskFile(const std::wstring& path) {
    HANDLE entry = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(entry) == FILE_TYPE_DISK;
    CloseHandle(entry);
    return !disk;
}

WriteTarget writeTargetOf(const std::string& path) {
    WriteTarget target{apiPath(path), {}};
    if (namesNoDiskFile(target.path)) return {target.path, notARegularFile};
    DWORD attributes = GetFileAttributesW(target.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return target;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        target.path = finalPathOf(target.path);
        attributes = GetFileAttributesW(target.path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return target;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) target.failure = isAFolder;
    else if (attributes & FILE_ATTRIBUTE_DEVICE) target.failure = notARegularFile;
    else if (attributes & FILE_ATTRIBUTE_READONLY) target.failure = systemMessage(ERROR_ACCESS_DENIED);
    return target;
}

// A temporary in the folder of the file it is to replace.
struct Temporary {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring path;
    std::wstring targetPath;
};

void discardTemporary(Temporary& temporary) {
    if (temporary.file != INVALID_HANDLE_VALUE) CloseHandle(temporary.file);
    if (!temporary.path.empty()) {
        DeleteFileW(temporary.path.c_str());
        forgetLiveTemporary(temporary.path);
    }
    temporary = Temporary{};
}

std::optional<std::string> startTemporary(const std::string& path, Temporary& temporary) {
    WriteTarget target = writeTargetOf(path);
    if (!target.failure.empty()) return target.failure;
    const std::size_t separator = target.path.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : target.path.substr(0, separator + 1);
    static constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::wstring name = folder + L".corvane-" + temporaryLetters();
        noteLiveTemporary(name);
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            temporary = Temporary{file, std::move(name), std::move(target.path)};
            return std::nullopt;
        }
        const DWORD error = GetLastError();
        forgetLiveTemporary(name);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return systemMessage(error);
    }
    return systemMessage(ERROR_FILE_EXISTS);
}

// The temporary is moved over its target; a file it replaces gives it its attributes
// (hidden, archive, not indexed), as the POSIX backend keeps a file's permission bits.
bool putInPlace(const Temporary& temporary) {
    const DWORD attributes = GetFileAttributesW(temporary.targetPath.c_str());
    if (!unlessBusy([&] {
            return MoveFileExW(temporary.path.c_str(), temporary.targetPath.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }))
        return false;
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(temporary.targetPath.c_str(), attributes);
    return true;
}

// Closes the temporary and puts it in place of its target; it is removed when that fails.
std::optional<std::string> placeTemporary(Temporary& temporary) {
    const bool closed = CloseHandle(std::exchange(temporary.file, INVALID_HANDLE_VALUE)) != 0;
    if (!closed || !putInPlace(temporary)) {
        std::string reason = lastError();
        discardTemporary(temporary);
        return reason;
    }
    forgetLiveTemporary(temporary.path);
    temporary = Temporary{};
    return std::nullopt;
}

// Gathers small appends into large writes; the first failure is kept and makes close()
// leave the old file in place.
class Win32AppendFile : public AppendFile {
public:
    explicit Win32AppendFile(Temporary temporary) : temporary_(std::move(temporary)) {}
    ~Win32AppendFile() override { discardTemporary(temporary_); }
    void append(std::string_view bytes) override {
        if (buffer_.size() + bytes.size() > bufferSize) flush();
        if (bytes.size() < bufferSize) buffer_.append(bytes);
        else if (error_ == 0 && !writeAll(temporary_.file, bytes.data(), bytes.size())) error_ = GetLastError();
    }
    void truncate() override {
        buffer_.clear();
        error_ = 0;
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(temporary_.file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(temporary_.file))
            error_ = GetLastError();
    }
    std::optional<std::string> close() override {
        flush();
        if (error_ != 0) {
            discardTemporary(temporary_);
            return systemMessage(error_);
        }
        return placeTemporary(temporary_);
    }

private:
    static constexpr std::size_t bufferSize = 64 * 1024;
    void flush() {
        if (error_ == 0 && !writeAll(temporary_.file, buffer_.data(), buffer_.size())) error_ = GetLastError();
        buffer_.clear();
    }
    Temporary temporary_;
    std::string buffer_;
    DWORD error_ = 0;
};

}  // namespace

CreatedFile Win32FileSystem::createFile(const std::string& path) {
    Temporary temporary;
    if (std::optional<std::string> failure = startTemporary(path, temporary)) return {nullptr, *failure};
    return {std::make_unique<Win32AppendFile>(std::move(temporary)), {}};
}

std::optional<std::string> Win32FileSystem::replaceFile(const std::string& path, const std::string& bytes) {
    Temporary temporary;
    if (std::optional<std::string> failure = startTemporary(path, temporary)) return failure;
    if (!writeAll(temporary.file, bytes.data(), bytes.size())) {
        std::string reason = lastError();
        discardTemporary(temporary);
        return reason;
    }
    return placeTemporary(temporary);
}

// Only files on a disk are read: a folder, a device (NUL, CON, COM1) or a pipe is not,
// and opening one does not wait.
FileContent Win32FileSystem::readFile(const std::string& path) {
    auto failed = [](DWORD error) {
        return FileContent{false, {}, isMissing(error) ? std::string() : systemMessage(error)};
    };
    const std::wstring wide = apiPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {false, {}, isAFolder};
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!unlessBusy([&] {
            file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            return file != INVALID_HANDLE_VALUE;
        }))
        return failed(GetLastError());
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return {false, {}, notARegularFile};
    }
    FileContent content{true, {}, {}};
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size)) content.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            return failed(error);
        }
        if (got == 0) break;
        content.bytes.append(buffer, got);
    }
    CloseHandle(file);
    return content;
}

EntryInfo Win32FileSystem::entryInfo(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(apiPath(path).c_str(), GetFileExInfoStandard, &data)) return {};
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::int64_t size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {true, folder, size};
}

std::optional<FileIdentity> Win32FileSystem::identityOf(const std::string& path) {
    HANDLE file = CreateFileW(apiPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

bool Win32FileSystem::removeFile(const std::string& path) { return DeleteFileW(apiPath(path).c_str()) != 0; }

std::string Win32FileSystem::currentFolder() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(length, L'\0');
    folder.resize(GetCurrentDirectoryW(length, folder.data()));
    return folder.empty() ? std::string(".\\") : narrowed(folder);
}

// The user's profile folder; the home drive and path when the profile is not named.
std::string Win32FileSystem::homeFolder() {
    if (std::optional<std::string> profile = environment("USERPROFILE"); profile && !profile->empty()) return *profile;
    std::optional<std::string> drive = environment("HOMEDRIVE"), path = environment("HOMEPATH");
    if (drive && path) return *drive + *path;
    return "C:\\";
}

std::optional<std::string> Win32FileSystem::environment(const std::string& name) {
    const std::wstring wideName = widened(name);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(length, L'\0');
    value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), length));
    return narrowed(value);
}

void removeTemporariesOnConsoleEvents() { SetConsoleCtrlHandler(removeLiveTemporaries, TRUE); }

void useBinaryStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::string runningProgramFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::string() : narrowed(path.substr(0, separator));
}

}  // namespace corvane
