// The one record of the run: parameters, derived paths, mode flags, the output being
// built and the state of the reading loop.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

enum class RunMode { Tiller, Halyard, PioCheck };

struct RunState {
    std::string sourcePath;
    std::string hostFolder;  // used unchanged as a prefix; ends in "/"
    RunMode runMode = RunMode::Tiller;
    bool tillerMode = false;
    bool halyardMode = false;  // Halyard and PIOCHECK alike
    bool pioCheckMode = false;
    std::string sourceExtension;
    std::string outputPath;
    std::string programName;  // upper case, typed after AUTOSAVE
    std::string sourceFolder;
    std::string dataFolder;
    std::string startFolder;
    std::string targetProgram;
    std::string versionText = "5.12 - 19 Jan 2023";
    std::string outputText;  // every line ends in CR LF
    std::int64_t pioErrorCount = 0;
    std::int64_t lineNumber = 0;  // lines read in the current reading
    bool endCodeSeen = false;
    bool secondPassPending = false;
    bool inSecondPass = false;
};

}  // namespace corvane
