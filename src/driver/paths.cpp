#include "driver/paths.h"

#include <string_view>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "preproc/run.h"
#include "core/text.h"

namespace corvane {

std::optional<RunMode> parseRunMode(const std::string& text) {
    if (text == "Tiller") return RunMode::Tiller;
    if (text == "Halyard") return RunMode::Halyard;
    if (text == "PIOCHECK") return RunMode::PioCheck;
    return std::nullopt;
}

std::string sourceExtensionOf(const std::string& sourcePath) {
    std::size_t componentStart = sourcePath.rfind('/');
    componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
    std::size_t dot = sourcePath.rfind('.');
    if (dot == std::string::npos || dot <= componentStart) return {};
    if (sourcePath.find(' ', dot) != std::string::npos) return {};
    return sourcePath.substr(dot);
}

std::string outputPathFor(const std::string& sourcePath, const std::string& sourceExtension) {
    return sourcePath.substr(0, sourcePath.size() - sourceExtension.size()) + "_x" + sourceExtension;
}

std::string programNameOf(const std::string& sourcePath) {
    // Without PCRE2_UCP, \w stays ASCII; invalid UTF-8 in a path is matched around.
    static const char pattern[] = "\\w*.bas$";
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF | PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF,
                                     &error, &errorOffset, nullptr);
    if (code == nullptr) return {};
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    std::string name;
    if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(sourcePath.data()), sourcePath.size(), 0, 0, match,
                    nullptr) > 0) {
        PCRE2_SIZE* span = pcre2_get_ovector_pointer(match);
        name = dropLastCharacters(toUpperAscii(sourcePath.substr(span[0], span[1] - span[0])), 4);
    }
    pcre2_match_data_free(match);
    pcre2_code_free(code);
    return name;
}

std::string withTrailingSeparator(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

std::string cleanedPath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> kept;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty() || component == ".") continue;
        if (component != "..") kept.push_back(component);
        else if (!kept.empty() && kept.back() != "..") kept.pop_back();
        else if (!absolute) kept.push_back(component);
    }
    std::string cleaned = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) cleaned.append(i == 0 ? "" : "/").append(kept[i]);
    return cleaned.empty() ? "." : cleaned;
}

namespace {

// The host's DATA folder when it holds "portable.inf" (a file or a folder), else the
// user's data folder.
std::string dataFolderFor(Run& run) {
    FileSystem& files = run.platform.files;
    if (files.entryInfo(run.state.hostFolder + "portable.inf").exists) return run.state.hostFolder + "DATA/";
    std::optional<std::string> xdg = files.environment("XDG_DATA_HOME");
    std::string base = xdg && !xdg->empty() && xdg->front() == '/' ? *xdg : withTrailingSeparator(files.homeFolder()) + ".local/share";
    return withTrailingSeparator(base) + "Halyard5/";
}

}  // namespace

void resolveRunPaths(Run& run) {
    RunState& state = run.state;
    state.sourceExtension = sourceExtensionOf(state.sourcePath);
    state.outputPath = outputPathFor(state.sourcePath, state.sourceExtension);
    state.programName = programNameOf(state.sourcePath);
    state.sourceFolder = folderOf(state.sourcePath);
    state.dataFolder = dataFolderFor(run);
    state.startFolder = withTrailingSeparator(run.platform.files.currentFolder());
}

}  // namespace corvane
