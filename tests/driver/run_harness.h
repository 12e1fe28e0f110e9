// A whole run in memory against the recording platform.
#pragma once

#include <string>
#include <vector>

#include "backends/recording/recording.h"
#include "driver/run_once.h"

namespace corvane {

inline const std::string hostProgram(120, '#');

// A whole run in memory: source /src/prog.bas, host folder /host/ with portable.inf.
struct RunHarness {
    RunHarness() {
        files().addFile("/host/portable.inf", "");
        files().addFolder("/host/DATA");
        files().addFile("/host/Tiller", hostProgram);
        files().addFile("/host/Halyard", hostProgram);
    }
    MemoryFileSystem& files() { return recording.files; }
    int runWith(const std::string& source, const std::string& mode) {
        files().addFile("/src/prog.bas", source);
        return runOnce(recording.platform, {"/src/prog.bas", "/host/", mode});
    }
    std::string output() { return files().files["/src/prog_x.bas"]; }
    std::vector<std::string> fatalLines() {
        std::vector<std::string> lines;  // of the last fatal window shown
        for (const ReportWindow& window : recording.ui.windows)
            if (window.kind == WindowKind::FatalError) lines = viewLines(window.views.at(0));
        return lines;
    }

    RecordingPlatform recording;
};

}  // namespace corvane
