// The one way to stop the run with a message.
#pragma once

#include <string>
#include <utility>

namespace corvane {

// Thrown by reportFatal and caught once, at the top of the run, which shows the fatal
// report and ends with exit status 1. Nothing of the run is carried out after it.
struct FatalStop {
    std::string message;     // CR LF separated lines
    std::string diagnostic;  // for a report about a source line: its line for editors
    std::string consoleHint;  // what to do, a line the console adds after the report
};

[[noreturn]] inline void reportFatal(std::string message, std::string diagnostic = {}, std::string consoleHint = {}) {
    throw FatalStop{std::move(message), std::move(diagnostic), std::move(consoleHint)};
}

// The system's reason for a failure, as one more line of a report, when it knows one.
inline std::string withReason(const std::string& reason) { return reason.empty() ? reason : "\r\n" + reason; }
// The same for a report whose lines each end in CR LF.
inline std::string reasonLine(const std::string& reason) { return reason.empty() ? reason : reason + "\r\n"; }

}  // namespace corvane
