// UTF-8 inside the run, UTF-16 at the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// An invalid sequence becomes U+FFFD, as the API would make of it.
std::wstring widened(std::string_view text);
std::string narrowed(std::wstring_view text);
// The system's message for an error code of GetLastError, without its line end.
std::string systemMessage(unsigned long error);

}  // namespace corvane
