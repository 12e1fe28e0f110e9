/*
 * Works on the text of paths alone. The separator tests depend on the style, and rootOf builds on
 * them to find the prefix that makes a path absolute. isAbsolutePath only asks whether that prefix
 * is empty, while cleanedPath sets it aside, reduces the components after it and joins them back
 * on.
 */
#include "core/path_style.h"

#include <vector>

namespace corvane {
namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startsWithDrive(std::string_view path) { return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':'; }

// The part of an absolute path that ".." never climbs above: "/" on POSIX; on Windows a
// drive ("C:" or "C:\"), the "\\" of a share, or a single separator; written in the
// system's separators. Empty for a relative path.
std::string_view rootOf(PathStyle style, std::string_view path) {
    if (style == PathStyle::Posix) return path.substr(0, !path.empty() && path[0] == '/' ? 1 : 0);
    if (startsWithDrive(path)) return path.substr(0, path.size() > 2 && isSeparator(style, path[2]) ? 3 : 2);
    // Must come before the single separator test, which would also match a share and keep only one
    // of its two separators.
    if (path.size() >= 2 && isSeparator(style, path[0]) && isSeparator(style, path[1])) return path.substr(0, 2);
    return path.substr(0, !path.empty() && isSeparator(style, path[0]) ? 1 : 0);
}

std::string writtenRoot(PathStyle style, std::string_view root) {
    std::string written(root);
    for (char& c : written)
        if (isSeparator(style, c)) c = separatorOf(style);
    return written;
}

}  // namespace

bool isSeparator(PathStyle style, char c) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

char separatorOf(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

std::size_t lastSeparator(PathStyle style, std::string_view path) {
    return style == PathStyle::Windows ? path.find_last_of("/\\") : path.rfind('/');
}

std::string folderOf(PathStyle style, std::string_view path) {
    const std::size_t separator = lastSeparator(style, path);
    return separator == std::string_view::npos ? std::string() : std::string(path.substr(0, separator + 1));
}

bool isAbsolutePath(PathStyle style, std::string_view path) { return !rootOf(style, path).empty(); }

std::string withTrailingSeparator(PathStyle style, const std::string& folder) {
    return !folder.empty() && isSeparator(style, folder.back()) ? folder : folder + separatorOf(style);
}

std::string executableName(PathStyle style, const std::string& name) {
    return style == PathStyle::Windows ? name + ".exe" : name;
}

std::string cleanedPath(PathStyle style, const std::string& path) {
    const std::string_view root = rootOf(style, path);
    const bool absolute = !root.empty();
    std::vector<std::string_view> kept;
    std::string_view rest = std::string_view(path).substr(root.size());
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(style, rest[end])) ++end;
        const std::string_view component = rest.substr(0, end);
        rest = rest.substr(end == rest.size() ? end : end + 1);
        if (component.empty() || component == ".") continue;
        // A .. removes the name before it, but not another .. that was kept. With nothing to
        // remove, it stays in a relative path and is dropped under a root: a/../../b becomes ../b,
        // while /../b becomes /b.
        if (component != "..") kept.push_back(component);
        else if (!kept.empty() && kept.back() != "..") kept.pop_back();
        else if (!absolute) kept.push_back(component);
    }
    std::string cleaned = writtenRoot(style, root);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // The root brings its own separator, if it has one, so none goes before the first
        // component: C:dir stays C:dir.
        if (i > 0) cleaned += separatorOf(style);
        cleaned.append(kept[i]);
    }
    return cleaned.empty() ? "." : cleaned;
}

}  // namespace corvane
