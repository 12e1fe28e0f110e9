// The version of Corvane, as its reports and --version show it.
#pragma once

namespace corvane {

inline constexpr const char* versionText = "5.12 - 19 Jan 2023";

}  // namespace corvane
