// A temporary folder for running corvane.exe under Windows (or Wine): a host folder
// with portable.inf, DATA\ and stand-in Tiller.exe and Halyard.exe that record how they
// were started, a source folder and a profile folder.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "backends/win32/win32_text.h"
#include "e2e/texts.h"

namespace corvane::e2e {

struct RunResult {
    DWORD status = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

// A path as the binary is given it and writes it: UTF-8 with "\".
inline std::string text(const fs::path& path) { return narrowed(path.wstring()); }

inline std::wstring quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

inline HANDLE inheritableFile(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A program started with the arguments (each quoted) in the folder, standard input from
// NUL and the two outputs into files of the scratch folder.
struct StartedRun {
    PROCESS_INFORMATION process{};
    HANDLE streams[3] = {};
    fs::path outPath, errPath;
};

inline StartedRun startProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder,
                               const fs::path& scratch) {
    std::wstring line = quoted(program.wstring());
    for (const std::string& arg : args) line += L" " + quoted(widened(arg));
    StartedRun run;
    run.outPath = scratch / "stdout.txt";
    run.errPath = scratch / "stderr.txt";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = run.streams[0] = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = run.streams[1] = inheritableFile(run.outPath, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = run.streams[2] = inheritableFile(run.errPath, GENERIC_WRITE, CREATE_ALWAYS);
    if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.wstring().c_str(), &startup, &run.process))
        run.process = PROCESS_INFORMATION{};
    return run;
}

// Waits for the run to end; one still running after twenty seconds is ended, so that a
// run that never ends fails its test.
inline RunResult waitFor(StartedRun& run) {
    RunResult result;
    if (run.process.hProcess != nullptr) {
        if (WaitForSingleObject(run.process.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(run.process.hProcess, 0xDEAD);
        WaitForSingleObject(run.process.hProcess, INFINITE);
        GetExitCodeProcess(run.process.hProcess, &result.status);
        CloseHandle(run.process.hThread);
        CloseHandle(run.process.hProcess);
    }
    for (HANDLE handle : run.streams) CloseHandle(handle);
    result.out = readBytes(run.outPath);
    result.err = readBytes(run.errPath);
    return result;
}

inline RunResult runProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder,
                            const fs::path& scratch) {
    StartedRun run = startProgram(program, args, folder, scratch);
    return waitFor(run);
}

class Sandbox {
public:
    Sandbox() {
        wchar_t temporary[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temporary);
        root = fs::path(temporary) / (L"corvane-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(GetTickCount64()));
        host = root / "host";
        src = root / "src";
        profile = root / "profile";
        fs::create_directories(host / "DATA");
        fs::create_directories(src);
        fs::create_directories(profile / "AppData" / "Local" / "Halyard5");
        fs::create_directories(root / "scratch");
        writeBytes(host / "portable.inf", "");
        for (const char* name : {"Tiller.exe", "Halyard.exe"}) fs::copy_file(STANDIN_BINARY, host / name);
        SetEnvironmentVariableW(L"CORVANE_UI", L"console");
        SetEnvironmentVariableW(L"USERPROFILE", profile.wstring().c_str());
    }
    // A stand-in that a run started may still be running, and Windows removes no program
    // that runs; it may also still be writing its record, which then keeps the folder.
    // Once the folder itself is gone no stand-in makes it again, so it is removed until
    // it is gone, for up to twenty seconds (a loaded machine starts programs slowly).
    ~Sandbox() {
        std::error_code ignored;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        fs::remove_all(root, ignored);
        while (fs::exists(root, ignored) && std::chrono::steady_clock::now() < until) {
            Sleep(20);
            fs::remove_all(root, ignored);
        }
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Runs corvane with SOURCE (in src\), the host folder and MODE, from the root.
    RunResult run(const std::string& sourceName, const std::string& mode) {
        return runArgs({text(src / widened(sourceName)), text(host) + "\\", mode});
    }
    RunResult runArgs(const std::vector<std::string>& args) {
        return runProgram(CORVANE_BINARY, args, folder.empty() ? root : folder, root / "scratch");
    }
    // Writes src\prog.bas, without an output file of an earlier run, and runs it.
    RunResult runSource(const std::string& source, const std::string& mode) {
        fs::remove(src / "prog_x.bas");
        writeBytes(src / "prog.bas", source);
        return run("prog.bas", mode);
    }
    std::string output() { return readBytes(src / "prog_x.bas"); }

    // The record of started stand-ins, waiting up to five seconds for a first whole line.
    std::string started() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string record = readBytes(root / "started.txt");
        while ((record.empty() || record.back() != '\n') && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            record = readBytes(root / "started.txt");
        }
        return record;
    }
    // The line a stand-in records when corvane starts it with the output file.
    std::string startedLine(const std::string& name, const fs::path& output) {
        return name + "|\"" + text(host / name) + "\" \"" + text(output) + "\"|" + text(host) + "\n";
    }

    fs::path root, host, src, profile;
    fs::path folder;  // the working folder of the run; the root when empty
};

}  // namespace corvane::e2e
