// Writing the processed program and handing it to its target: the terminal program,
// the host editor or the interpreter window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

struct Run;

inline constexpr char interpreterTitlePrefix[] = "WinBasic";

void deliverResult(Run& run);
void sendToInterpreterWindow(Run& run);
// The last visible top-level window whose title begins with the prefix.
std::optional<std::uint64_t> findInterpreterWindow(Run& run);
void typeText(Run& run, const std::string& text);
void typeDoubleQuote(Run& run);
void sendKeyEvent(Run& run, int keyCode, bool down);

}  // namespace corvane
