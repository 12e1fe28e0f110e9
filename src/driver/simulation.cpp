#include "driver/simulation.h"

#include <vector>

#include "driver/sim_picture.h"
#include "pio/sim_report.h"
#include "pio/sim_setup.h"
#include "preproc/run.h"

namespace corvane {

std::optional<SimTrace> simulateForCheckReport(Run& run) {
    if (!run.state.pioCheckMode || run.pasm.simulationCycles == 0) return std::nullopt;
    std::vector<SimSkipped> skipped;
    const bool rp2350 = targetsRp2350(run.pasm.rp2350, run.pio);
    SimTrace trace = simulate(simulationSetupOf(run.pio, run.pasm.simulationCycles, rp2350, skipped));
    writeSimulationReport(trace, skipped, [&](const std::string& line) { writeErrorLine(run.files.errorFile, line); });
    FileSystem& files = run.platform.files;
    writeWorkingFile(run.files, files, run.state.dataFolder, simTraceName, simulationJson(trace));
    writeWorkingFile(run.files, files, run.state.dataFolder, simPictureName, svgOf(simulationPicture(trace)));
    return trace;
}

}  // namespace corvane
