// The real file system and process starting on Windows: paths are UTF-8 in the run and
// UTF-16 at the API, "\" is written and "/" accepted.
#pragma once

#include "platform/platform.h"

namespace corvane {

class Win32FileSystem : public FileSystem {
public:
    CreatedFile createFile(const std::string& path) override;
    std::optional<std::string> replaceFile(const std::string& path, const std::string& bytes) override;
    FileContent readFile(const std::string& path) override;
    EntryInfo entryInfo(const std::string& path) override;
    std::optional<FileIdentity> identityOf(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    std::string currentFolder() override;
    std::string homeFolder() override;
    std::optional<std::string> environment(const std::string& name) override;
    PathStyle pathStyle() override { return PathStyle::Windows; }
};

// A target is started with its path as the application and the command line
// `"PROGRAM" "ARG"`; a program run by its bare name goes through CreateProcessW's own
// search: the running program's folder first, then the current folder, the system
// folders and PATH.
class Win32Processes : public Processes {
public:
    std::optional<std::string> startDetached(const std::string& program, const std::vector<std::string>& args,
                                             const std::string& workingFolder) override;
    ProgramRun runAndWait(const std::string& program, const std::vector<std::string>& args) override;
};

// The folder of the running program's file, without a trailing "\"; empty when the
// system does not tell it.
std::string runningProgramFolder();

// Ctrl+C, Ctrl+Break and the console's closing remove the temporaries of the files
// being written before they end the run.
void removeTemporariesOnConsoleEvents();

// Standard output and error in binary mode: the C run-time puts no "\r" before a "\n",
// so that a program writes the same bytes as on Linux.
void useBinaryStandardStreams();

}  // namespace corvane
