// Paths as text, in the style of the system they are for: where components end, which
// paths stand on their own, and how a folder and a program are written.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvane {

// "/" in both styles, "\" too on Windows.
bool isSeparator(PathStyle style, char c);
// The separator the system writes: "/" or "\".
char separatorOf(PathStyle style);
// The position of the last separator, or npos.
std::size_t lastSeparator(PathStyle style, std::string_view path);
// The folder part of a path, up to and including its last separator; empty when it
// has none.
std::string folderOf(PathStyle style, std::string_view path);
// A path that does not depend on the current folder: "/..." on POSIX; on Windows one
// that starts with a separator ("\dir", "\\server\share") or a drive ("C:\dir", "C:").
bool isAbsolutePath(PathStyle style, std::string_view path);
// The folder with the system's separator after it, unless it already ends in one.
std::string withTrailingSeparator(PathStyle style, const std::string& folder);
// The file name of a program: the name itself on POSIX, name + ".exe" on Windows.
std::string executableName(PathStyle style, const std::string& name);
// The path without empty and "." components, and with each ".." taking away the
// component before it (none above the root), read as text: symbolic links are not
// resolved. An absolute path keeps its root; on Windows the components are joined with
// "\". An empty result is ".".
std::string cleanedPath(PathStyle style, const std::string& path);

}  // namespace corvane
