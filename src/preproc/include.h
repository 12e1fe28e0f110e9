// #INCLUDE: the named file's lines take the place of the directive.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace corvane {

struct Run;

// The text of every file included so far, by its path.
struct IncludeState {
    std::map<std::string, std::string> texts;
};

// Writes the named file's lines through the output writer, or with #PASSINCLUDES the
// directive itself, and leaves the line empty. Inside a library section that is not
// being loaded the line is left as it is.
void expandIncludeDirective(Run& run);

// The path of every #INCLUDE line of the source read, whether its line is reached or
// not, each once: the files the reading may read besides the source.
std::vector<std::string> includePathsOfSource(const Run& run);

}  // namespace corvane
