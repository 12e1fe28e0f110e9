#include "whole_run.h"

#include "backends/recording/recording.h"
#include "driver/run_once.h"

namespace corvane {
namespace {

constexpr std::size_t kIncludeFiles = 2;
const char* const kSourcePath = "/src/prog.bas";
const char* const kIncludePaths[kIncludeFiles] = {"/src/a.inc", "/src/b.inc"};
const char* const kHostFolder = "/host/";
const char* const kModes[] = {"Tiller", "Halyard", "PIOCHECK"};
// The stand-in target programs: a target must have at least 100 bytes.
constexpr std::size_t kTargetProgramBytes = 120;

struct InputFiles {
    std::string source;
    std::vector<std::string> includes;
};

InputFiles splitInput(std::string_view input) {
    InputFiles files;
    std::size_t cut = input.find(kFileSeparator);
    files.source = input.substr(0, cut);
    while (cut != std::string_view::npos && files.includes.size() < kIncludeFiles) {
        input.remove_prefix(cut + kFileSeparator.size());
        const bool lastFile = files.includes.size() + 1 == kIncludeFiles;
        cut = lastFile ? std::string_view::npos : input.find(kFileSeparator);
        files.includes.emplace_back(input.substr(0, cut));
    }
    return files;
}

// A configuration's first line names the array; the block's lines follow it.
bool hasBlockLines(const std::string& config) {
    const std::size_t headerEnd = config.find('\n');
    return headerEnd != std::string::npos && headerEnd + 1 < config.size();
}

// Gridwright's stand-in: the generated program holds the configuration it was given.
// A block of no lines fails, so that the run's report of a failed generation is reached.
ProgramRun generateArray(FileSystem& files, const StartedProgram& generator) {
    const std::string& configPath = generator.args.at(1);
    const std::string& programPath = generator.args.back();
    const std::string config = files.readFile(configPath).bytes;
    if (!hasBlockLines(config)) return {true, 1, "the array has no values\n"};
    if (files.replaceFile(programPath, "CSub generated\r\n" + config + "End CSub\r\n"))
        return {true, 1, "cannot write " + programPath + "\n"};
    return {true, 0, {}};
}

// A host folder with portable.inf, so that the data folder is /host/DATA/, and target
// programs there; reports go to the in-memory console.
void setUpPlatform(RecordingPlatform& recording, const InputFiles& input) {
    MemoryFileSystem& files = recording.files;
    const std::string host = kHostFolder;
    files.addFile(host + "portable.inf", "");
    files.addFolder(host + "DATA");
    files.addFile(host + "Tiller", std::string(kTargetProgramBytes, '#'));
    files.addFile(host + "Halyard", std::string(kTargetProgramBytes, '#'));
    files.addFile(kSourcePath, input.source);
    for (std::size_t i = 0; i < input.includes.size(); ++i) files.addFile(kIncludePaths[i], input.includes[i]);
    recording.processes.onRun = [&files](const StartedProgram& generator) { return generateArray(files, generator); };
    recording.ui.windowsAvailable = false;
    recording.desktop.windows = {{1, "WinBasic", true}};  // a winbasic target is typed into it
}

}  // namespace

std::vector<ModeStatus> runWholeInput(const std::uint8_t* data, std::size_t size) {
    const InputFiles input = splitInput({reinterpret_cast<const char*>(data), size});
    std::vector<ModeStatus> statuses;
    for (const char* mode : kModes) {
        RecordingPlatform recording;
        setUpPlatform(recording, input);
        statuses.push_back({mode, runOnce(recording.platform, {kSourcePath, kHostFolder, mode})});
    }
    return statuses;
}

}  // namespace corvane
