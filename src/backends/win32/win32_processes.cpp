#include <windows.h>

#include <algorithm>

#include "backends/win32/win32_files.h"
#include "backends/win32/win32_text.h"

namespace corvane {
namespace {

// One argument as CommandLineToArgvW and the C run-time read it back: in double quotes,
// with a quote inside escaped and the backslashes before a quote doubled. A path,
// which holds no quote, is thus `"` + path + `"`.
std::wstring quotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::wstring commandLine(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = quotedArgument(widened(program));
    for (const std::string& arg : args) line += L" " + quotedArgument(widened(arg));
    return line;
}

// The NUL device, as an inheritable handle for the child's side.
HANDLE nulDevice() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       OPEN_EXISTING, 0, nullptr);
}

// An inheritable copy of one of the run's own standard handles, or the NUL device when
// the run has none.
HANDLE inheritableCopy(DWORD standardHandle) {
    HANDLE own = GetStdHandle(standardHandle), copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    return nulDevice();
}

}  // namespace

// The target runs on its own, without the run's console: it outlives the run and is
// not waited for.
std::optional<std::string> Win32Processes::startDetached(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         const std::string& workingFolder) {
    std::wstring line = commandLine(program, args);
    const std::wstring application = widened(program), folder = widened(workingFolder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        folder.c_str(), &startup, &started))
        return systemMessage(GetLastError());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return std::nullopt;
}

// Standard error comes back through a pipe, kept up to a limit and read to its end, so
// that a talkative program can neither block nor fill the memory; standard output is
// the run's own.
ProgramRun Win32Processes::runAndWait(const std::string& program, const std::vector<std::string>& args) {
    static constexpr std::size_t keptErrorText = 64 * 1024;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE errorRead = nullptr, errorWrite = nullptr;
    if (!CreatePipe(&errorRead, &errorWrite, &inherited, 0)) return {false, -1, systemMessage(GetLastError())};
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nulDevice();
    startup.hStdOutput = inheritableCopy(STD_OUTPUT_HANDLE);
    startup.hStdError = errorWrite;
    std::wstring line = commandLine(program, args);
    PROCESS_INFORMATION started{};
    const bool ran = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                                    nullptr, &startup, &started) != 0;
    const DWORD startError = GetLastError();
    CloseHandle(errorWrite);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    if (!ran) {
        CloseHandle(errorRead);
        return {false, -1, systemMessage(startError)};
    }
    ProgramRun result{true, -1, {}};
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(errorRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.errorText.append(buffer, std::min<std::size_t>(got, keptErrorText - result.errorText.size()));
    CloseHandle(errorRead);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(started.hProcess, &status)) result.status = static_cast<int>(status);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return result;
}

}  // namespace corvane
