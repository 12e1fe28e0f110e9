// #ARRAYGENERATE, #ARRAYEND, the lines of an array block, #ARRAYSTART, #ARRAYINCLUDE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct Run;

// The array block being collected and the generator's arguments. Nothing here is reset
// during the run, not even when the reading starts over: an #ARRAYEND without its own
// #ARRAYSTART works on what the last block left.
struct ArrayState {
    bool generateArrays = false;  // from the first #ARRAYGENERATE on, #ARRAYEND runs Gridwright
    bool inArrayBlock = false;
    std::string arrayConfigPath;  // "z_" + block name + ".cfg", a bare name in the current folder
    std::vector<std::string> arrayGeneratorArgs;  // none until the first #ARRAYSTART
    std::string arrayConfigText;  // the first line and the block lines, each ending in CR LF
};

// A line of a generated file with "End CFunction" and then "End CSub" (case ignored)
// moved to a line of their own, written in exactly that form; what followed the keyword
// is dropped. The result may hold CR LF inside; it has none at its end.
std::string withEndKeywordsApart(std::string_view line);

// The five array tests of the directive sequence, in their order.
void applyArrayDirectives(Run& run);

}  // namespace corvane
