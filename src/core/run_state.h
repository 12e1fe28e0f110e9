// The records of the run that the preprocessor and the driver share: the parameters, the
// derived paths and mode flags, the output being built, and the state of the reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/version.h"

namespace corvane {

enum class RunMode { Tiller, Halyard, PioCheck };

struct RunState {
    std::string sourcePath;
    std::string hostFolder;  // used unchanged as a prefix; ends in a separator
    bool tillerMode = false;
    bool pioCheckMode = false;
    std::string sourceExtension;
    std::string outputPath;
    std::string programName;  // upper case, typed after AUTOSAVE
    std::string sourceFolder;
    std::string dataFolder;
    std::string startFolder;
    std::string targetProgram;
    std::string versionText = corvane::versionText;
    std::string outputText;  // every line ends in CR LF
    std::int64_t pioErrorCount = 0;
};

// The reading loop: where it stands in the source, and what the lines have asked of it.
// Only the loop reads the source and starts it over; a line asks through the flags.
struct ReadingState {
    std::string sourceText;     // the source as read at the start of this reading
    std::size_t sourcePos = 0;  // where the next line starts
    std::int64_t lineNumber = 0;  // lines read in the current reading
    bool inSecondPass = false;
    bool secondPassPending = false;  // a PIO block needs the source read once more
    std::int64_t pioLinesFirstReading = 0;  // the PIO block lines the first reading met
    bool endCodeSeen = false;        // #ENDCODE: no further line of this reading
    bool restartRequested = false;   // read again from line 1 once the line in hand is done
};

}  // namespace corvane
