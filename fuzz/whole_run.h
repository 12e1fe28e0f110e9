// A whole run in memory for one fuzz input, in each of the three modes.
//
// The input is a source and up to two include files, separated by the line "%%":
//     source \n%%\n a.inc \n%%\n b.inc
// Only the first two separators split; later ones belong to b.inc. The source is
// /src/prog.bas and the include files sit beside it, so "#INCLUDE a.inc" finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr std::string_view kFileSeparator = "\n%%\n";

struct ModeStatus {
    std::string mode;
    int status = 0;
};

// The exit status of the run in each mode, each run on a fresh in-memory platform.
std::vector<ModeStatus> runWholeInput(const std::uint8_t* data, std::size_t size);

}  // namespace corvane
