// What the end-to-end tests of both builds share: reading and writing whole files, and
// the texts the binary is expected to write.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::e2e {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lines joined with the given line end after each of them.
inline std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}
inline std::string crlf(const std::vector<std::string>& lines) { return joined(lines, "\r\n"); }
inline std::string lf(const std::vector<std::string>& lines) { return joined(lines, "\n"); }

// The fatal report as the console shows it on standard error, around the message lines.
inline std::string fatalConsoleText(const std::vector<std::string>& message) {
    const std::string dashes(52, '-');
    std::string text = "Corvane version 5.12 - 19 Jan 2023\n---------------Fatal Error ------------------------\n\n";
    for (const std::string& line : message) text += line + "\n";
    return text + "\n" + dashes + "\nClose this window and resolve the error to continue.\n" + dashes + "\n";
}

// The line for editors that the console gives for an error on line `line` of `file`.
inline std::string diagnostic(const std::string& file, int line, const std::string& message) {
    return file + ":" + std::to_string(line) + ": error: " + message + "\n";
}

// Standard error of a run ended by a missing include on line `line` of `source`: the
// line for editors, then the fatal report.
inline std::string missingIncludeText(const std::string& source, int line, const std::string& path,
                                      const std::string& reason = "") {
    std::vector<std::string> report{"A file referenced by an  #INCLUDE directive cannot be found", "File Not FOUND :" + path};
    if (!reason.empty()) report.push_back(reason);
    const std::string problem = reason.empty() ? " not found" : " cannot be read: " + reason;
    return diagnostic(source, line, "included file " + path + problem) + fatalConsoleText(report);
}

// Four bytes a line map entry, signed little-endian.
inline std::string entries(const std::vector<int>& numbers) {
    std::string bytes;
    for (int n : numbers)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<unsigned>(n) >> (8 * i)) & 0xFF));
    return bytes;
}

}  // namespace corvane::e2e
