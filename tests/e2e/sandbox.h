// A temporary folder for running the real binary: a host folder with portable.inf,
// DATA/ and stand-in Tiller and Halyard programs that record how they were started,
// and a source folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "texts.h"

namespace corvane::e2e {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};


// The exit status, or -1 for a program that did not end normally; one still running
// after twenty seconds is killed, so that a run that never ends fails its test.
inline int waitWithTimeout(pid_t child) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts program with args and the given environment in folder, no shell, standard
// input from /dev/null, standard output and error into the two files; -1 when it could
// not be started.
inline pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment, const fs::path& folder,
                          const fs::path& outPath, const fs::path& errPath) {
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    for (std::string& entry : envText) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Runs the program to its end and captures its standard output and error.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& environment, const fs::path& folder,
                            const fs::path& scratch) {
    fs::path outPath = scratch / "stdout.txt", errPath = scratch / "stderr.txt";
    RunResult result;
    pid_t child = spawnProgram(program, args, environment, folder, outPath, errPath);
    if (child > 0) result.status = waitWithTimeout(child);
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    return result;
}

class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "corvane-e2e-XXXXXX").string();
        root = mkdtemp(pattern.data());
        host = root / "host";
        src = root / "src";
        fs::create_directories(host / "DATA");
        fs::create_directories(src);
        fs::create_directories(root / "home");
        fs::create_directories(root / "scratch");
        writeBytes(host / "portable.inf", "");
        for (const char* name : {"Tiller", "Halyard"}) writeStandIn(name);
        environment = {{"CORVANE_UI", "console"},
                       {"HOME", (root / "home").string()},
                       {"XDG_DATA_HOME", (root / "home" / "xdg").string()},
                       {"PATH", "/usr/bin:/bin"}};
    }
    // A stand-in that a run started runs detached and may still be writing its record
    // while the folder is removed: the file it makes then keeps the folder. Once the
    // folder itself is gone no stand-in can make it again (its shell creates no folders),
    // so it is removed until it is gone, for up to ten seconds.
    ~Sandbox() {
        std::error_code ignored;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        fs::remove_all(root, ignored);
        while (fs::exists(root, ignored) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fs::remove_all(root, ignored);
        }
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // A stand-in that appends "NAME|ARG...|WORKING FOLDER" to ROOT/started.txt.
    void writeStandIn(const std::string& name) {
        std::string script = "#!/bin/sh\n# Stand-in target program for the end-to-end tests; it only records\n"
                             "# how it was started and ends.\n"
                             "printf '%s|%s|%s\\n' \"" + name + "\" \"$*\" \"$(pwd)\" >> '" +
                             (root / "started.txt").string() + "'\n";
        writeBytes(host / name, script);
        fs::permissions(host / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }

    // Runs corvane with SOURCE (in src/), the host folder and MODE, from folder.
    RunResult run(const std::string& sourceName, const std::string& mode) {
        return runArgs({(src / sourceName).string(), host.string() + "/", mode});
    }
    RunResult runArgs(const std::vector<std::string>& args) {
        return runProgram(binary, args, environment, folder.empty() ? root : folder, root / "scratch");
    }

    // Writes src/prog.bas, without an output file of an earlier run, and runs it.
    RunResult runSource(const std::string& source, const std::string& mode) {
        fs::remove(src / "prog_x.bas");
        writeBytes(src / "prog.bas", source);
        return run("prog.bas", mode);
    }
    std::string output() { return readBytes(src / "prog_x.bas"); }

    // The record of started stand-ins, waiting up to two seconds for a whole first line
    // (the stand-in's shell creates the file before it writes to it).
    std::string started(std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) {
        auto until = std::chrono::steady_clock::now() + wait;
        std::string record = readBytes(root / "started.txt");
        while ((record.empty() || record.back() != '\n') && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            record = readBytes(root / "started.txt");
        }
        return record;
    }

    fs::path root, host, src;
    fs::path folder;  // the working folder of the run; the root when empty
    fs::path binary = CORVANE_BINARY;  // the corvane that runs
    std::map<std::string, std::string> environment;
};

// Names the cases of a parameterised test after their name field.
inline constexpr auto caseName = [](const auto& testInfo) { return std::string(testInfo.param.name); };


}  // namespace corvane::e2e
