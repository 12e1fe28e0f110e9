// The real file system and process starting on a POSIX system.
#pragma once

#include "platform/platform.h"

namespace corvane {

class PosixFileSystem : public FileSystem {
public:
    std::unique_ptr<AppendFile> createFile(const std::string& path) override;
    bool replaceFile(const std::string& path, const std::string& bytes) override;
    std::optional<std::string> readFile(const std::string& path) override;
    EntryInfo entryInfo(const std::string& path) override;
    std::optional<FileIdentity> identityOf(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    std::string currentFolder() override;
    std::string homeFolder() override;
    std::optional<std::string> environment(const std::string& name) override;
};

class PosixProcesses : public Processes {
public:
    std::optional<std::string> startDetached(const std::string& program, const std::vector<std::string>& args,
                                             const std::string& workingFolder) override;
    ProgramRun runAndWait(const std::string& program, const std::vector<std::string>& args) override;
};

// Tunes the allocator for the run: large blocks are given back when freed.
void keepLargeBlocksMapped();

}  // namespace corvane
