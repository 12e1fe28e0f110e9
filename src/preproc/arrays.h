// #ARRAYGENERATE, #ARRAYEND, the lines of an array block, #ARRAYSTART, #ARRAYINCLUDE.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct Run;

// One run of the generator: its arguments and the configuration it was given.
struct GeneratorRun {
    std::vector<std::string> args;
    std::string configText;
    bool operator==(const GeneratorRun&) const = default;
};

// The array block being collected and the generator's arguments. An #ARRAYEND without
// its own #ARRAYSTART works on what the last block left, also in a new reading; a new
// reading starts outside a block and runs the generator afresh.
struct ArrayState {
    bool generateArrays = false;  // from the first #ARRAYGENERATE on, #ARRAYEND runs Gridwright
    bool inArrayBlock = false;
    std::string arrayConfigPath;  // "z_" + block name + ".cfg", a bare name in the current folder
    std::vector<std::string> arrayGeneratorArgs;  // none until the first #ARRAYSTART
    std::string arrayConfigText;  // the first line and the block lines, each ending in CR LF
    std::optional<GeneratorRun> lastGeneratorRun;  // of this reading
    // The generated files of this reading that could not be made, and why.
    std::map<std::string, std::string> failedGenerations;
};

// A line of a generated file with "End CFunction" and then "End CSub" (case ignored)
// moved to a line of their own, written in exactly that form; what followed the keyword
// is dropped. The result may hold CR LF inside; it has none at its end.
std::string withEndKeywordsApart(std::string_view line);

// The five array tests of the directive sequence, in their order.
void applyArrayDirectives(Run& run);
// The one of them that takes a line of an array block, whatever it begins with.
void collectArrayBlockLine(Run& run);
// A new reading starts outside an array block, and its #ARRAYEND lines run the generator
// again.
void startArrayReading(Run& run);

}  // namespace corvane
