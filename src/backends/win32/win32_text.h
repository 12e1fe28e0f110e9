// UTF-8 inside the run, UTF-16 at the Windows API.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// An invalid sequence becomes U+FFFD, as the API would make of it.
std::wstring widened(std::string_view text);
std::string narrowed(std::wstring_view text);
// The arguments of a command line after the program's name, split at spaces and tabs
// outside double quotes; the quotes only group and are dropped, and a backslash is an
// ordinary character, so that a quoted folder may end in "\" ("C:\Halyard\"), as a host
// editor's Action menu passes it.
std::vector<std::wstring> commandLineArguments(std::wstring_view line);
// The system's message for an error code of GetLastError, without its line end.
std::string systemMessage(unsigned long error);

}  // namespace corvane
