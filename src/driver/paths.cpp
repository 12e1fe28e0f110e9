#include "driver/paths.h"

#include <string_view>
#include <vector>

#include <algorithm>

#include "core/path_style.h"
#include "core/text.h"
#include "preproc/run.h"

namespace corvane {

std::optional<RunMode> parseRunMode(const std::string& text) {
    if (text == "Tiller") return RunMode::Tiller;
    if (text == "Halyard") return RunMode::Halyard;
    if (text == "PIOCHECK") return RunMode::PioCheck;
    return std::nullopt;
}

std::string sourceExtensionOf(PathStyle style, const std::string& sourcePath) {
    std::size_t componentStart = lastSeparator(style, sourcePath);
    componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
    std::size_t dot = sourcePath.rfind('.');
    if (dot == std::string::npos || dot <= componentStart) return {};
    if (sourcePath.find(' ', dot) != std::string::npos) return {};
    return sourcePath.substr(dot);
}

std::string outputPathFor(const std::string& sourcePath, const std::string& sourceExtension) {
    return sourcePath.substr(0, sourcePath.size() - sourceExtension.size()) + "_x" + sourceExtension;
}

namespace {

bool isAsciiWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the valid character that ends just before `end`, or 0 when none does. A
// valid sequence is never the tail of a longer valid one, so at most one length fits.
std::size_t characterEndingAt(std::string_view text, std::size_t end) {
    constexpr std::size_t longestCharacter = 4;
    for (std::size_t length = 1; length <= std::min(end, longestCharacter); ++length)
        if (validCharacterLength(text, end - length) == length) return length;
    return 0;
}

// The length of "bas" in any letter case that ends just before `end`, or 0. Caseless
// matching in Unicode lets the long s (U+017F) stand for "s".
std::size_t basEndingAt(std::string_view text, std::size_t end) {
    static constexpr std::string_view longS = "\xC5\xBF";
    std::size_t sLength = 0;
    if (end >= 1 && lowerAscii(text[end - 1]) == 's') sLength = 1;
    else if (end >= longS.size() && text.substr(end - longS.size(), longS.size()) == longS) sLength = longS.size();
    if (sLength == 0 || end < sLength + 2) return 0;
    const std::size_t ba = end - sLength - 2;
    return lowerAscii(text[ba]) == 'b' && lowerAscii(text[ba + 1]) == 'a' ? sLength + 2 : 0;
}

// The leftmost match of "\w*.bas$" as PCRE2 finds it with caseless, dot-all, UTF and
// invalid-UTF matching: "\w" is an ASCII word character, "." one valid character of any
// kind, and "$" the end or a newline that ends the text. The end of a match is fixed, so
// it is found from there backwards: "bas", one character, then the run of word
// characters before it, all of which the leftmost match takes.
std::optional<std::string_view> programNameMatch(std::string_view path) {
    const std::size_t end = !path.empty() && path.back() == '\n' ? path.size() - 1 : path.size();
    const std::size_t bas = basEndingAt(path, end);
    if (bas == 0) return std::nullopt;
    const std::size_t any = characterEndingAt(path, end - bas);
    if (any == 0) return std::nullopt;
    std::size_t start = end - bas - any;
    while (start > 0 && isAsciiWordCharacter(path[start - 1])) --start;
    return path.substr(start, end - start);
}

}  // namespace

std::string programNameOf(const std::string& sourcePath) {
    const std::optional<std::string_view> match = programNameMatch(sourcePath);
    return match ? dropLastCharacters(toUpperAscii(*match), 4) : std::string();
}

namespace {

// The host's DATA folder when it holds "portable.inf" (a file or a folder), else the
// user's data folder.
std::string dataFolderFor(Run& run) {
    FileSystem& files = run.platform.files;
    const PathStyle style = files.pathStyle();
    if (files.entryInfo(run.state.hostFolder + "portable.inf").exists)
        return run.state.hostFolder + (style == PathStyle::Windows ? "DATA\\" : "DATA/");
    const std::string home = withTrailingSeparator(style, files.homeFolder());
    if (style == PathStyle::Windows) return home + "AppData\\Local\\Halyard5\\";
    std::optional<std::string> xdg = files.environment("XDG_DATA_HOME");
    std::string base = xdg && !xdg->empty() && xdg->front() == '/' ? *xdg : home + ".local/share";
    return withTrailingSeparator(style, base) + "Halyard5/";
}

}  // namespace

void resolveRunPaths(Run& run) {
    RunState& state = run.state;
    const PathStyle style = run.platform.files.pathStyle();
    state.sourceExtension = sourceExtensionOf(style, state.sourcePath);
    state.outputPath = outputPathFor(state.sourcePath, state.sourceExtension);
    state.programName = programNameOf(state.sourcePath);
    state.sourceFolder = folderOf(style, state.sourcePath);
    state.dataFolder = dataFolderFor(run);
    state.startFolder = withTrailingSeparator(style, run.platform.files.currentFolder());
}

}  // namespace corvane
