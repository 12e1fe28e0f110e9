#include "driver/simulation.h"

#include <vector>

#include "core/working_files.h"
#include "driver/sim_picture.h"
#include "pio/sim_report.h"
#include "pio/sim_setup.h"
#include "pio/sim_timing.h"
#include "pio/sim_vcd.h"
#include "preproc/run.h"

namespace corvane {
namespace {

// A working file that its writer makes in pieces, each appended as it comes, so that no
// large file is held whole; one that cannot be put in place ends the run.
class PieceFile {
public:
    PieceFile(Run& run, const std::string& name)
        : path_(run.state.dataFolder + name),
          file_(createWorkingFile(run.files, run.platform.files, run.state.dataFolder, name)),
          sink_([this](std::string_view piece) { file_->append(piece); }) {}
    const TextSink& sink() const { return sink_; }
    void close() { closeWorkingFileOrStop(file_, path_); }

private:
    std::string path_;
    std::unique_ptr<AppendFile> file_;
    TextSink sink_;
};

}  // namespace

std::optional<SimTrace> simulateForCheckReport(Run& run) {
    if (!run.state.pioCheckMode || run.pasm.simulationCycles == 0) return std::nullopt;
    std::vector<SimSkipped> skipped;
    const bool rp2350 = targetsRp2350(run.pasm.rp2350, run.pio);
    SimTrace trace = simulate(simulationSetupOf(run.pio, run.pasm.simulationCycles, rp2350, skipped));
    measureTiming(trace);
    writeSimulationReport(trace, skipped, [&](std::string_view line) { writeErrorLine(run.files.errorFile, line); });
    PieceFile json(run, simTraceName);
    writeSimulationJson(trace, json.sink());
    json.close();
    PieceFile svg(run, simPictureName);
    writeSimulationSvg(trace, svg.sink());
    svg.close();
    PieceFile wires(run, simVcdName), state(run, simStateVcdName);
    writeSimulationVcds(trace, wires.sink(), state.sink());
    wires.close();
    state.close();
    return trace;
}

}  // namespace corvane
