// The real file system and process starting on a POSIX system.
#pragma once

#include "platform/platform.h"

namespace corvane {

class PosixFileSystem : public FileSystem {
public:
    CreatedFile createFile(const std::string& path) override;
    std::optional<std::string> replaceFile(const std::string& path, const std::string& bytes) override;
    FileContent readFile(const std::string& path) override;
    FileContent readFileInto(const std::string& path, std::string room) override;
    EntryInfo entryInfo(const std::string& path) override;
    std::optional<FileIdentity> identityOf(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    std::string currentFolder() override;
    std::string homeFolder() override;
    std::optional<std::string> environment(const std::string& name) override;
    PathStyle pathStyle() override { return PathStyle::Posix; }
};

// Programs started by their bare name are looked for in programFolder first (the folder
// of the running corvane, empty when it is not known), then through PATH.
class PosixProcesses : public Processes {
public:
    explicit PosixProcesses(std::string programFolder) : programFolder_(std::move(programFolder)) {}
    std::optional<std::string> startDetached(const std::string& program, const std::vector<std::string>& args,
                                             const std::string& workingFolder) override;
    ProgramRun runAndWait(const std::string& program, const std::vector<std::string>& args) override;

private:
    std::string programToStart(const std::string& program) const;

    std::string programFolder_;
};

// The folder of the running program's file, without a trailing "/"; empty when the
// system does not tell it.
std::string runningProgramFolder();

// Tunes the allocator for the run: large blocks are given back when freed.
void keepLargeBlocksMapped();
// SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGXFSZ remove the temporaries of the files being
// written before they end the run.
void removeTemporariesOnSignals();

}  // namespace corvane
