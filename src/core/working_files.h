// The working files in the data folder: the line map, the error file and the debug log,
// each a small sink. Every write reaches its file before the call returns; a sink whose
// file is not open (not yet, or no longer) drops what it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace corvane {

// PasmErrors.txt: the PIO error blocks and the check report.
struct ErrorFile {
    std::unique_ptr<AppendFile> file;  // null once closed for the check window
};

// Corvane.txt, from the first #DEBUG line on.
struct DebugLog {
    std::unique_ptr<AppendFile> file;
};

// lineno.txt, written in Tiller mode only: one entry per output line.
struct LineMap {
    std::unique_ptr<AppendFile> file;
};

struct WorkingFiles {
    LineMap lineMap;
    ErrorFile errorFile;
    DebugLog debugLog;
};

// Each appends the text and CR LF.
void writeErrorLine(ErrorFile& errorFile, std::string_view text);
void writeDebugLine(DebugLog& debugLog, std::string_view text);

// One entry: the line number as a signed 32-bit little-endian integer.
void addLineMapEntry(LineMap& lineMap, std::int64_t lineNumber);
// Empties the map when the reading starts over.
void clearLineMap(LineMap& lineMap);

// Creates or truncates dataFolder + name, or ends the run.
std::unique_ptr<AppendFile> createWorkingFile(FileSystem& files, const std::string& dataFolder,
                                              const std::string& name);

}  // namespace corvane
