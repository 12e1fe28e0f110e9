// #LIBRARYLOAD, #LIBRARYSTART and #LIBRARYEND, and the lines of library sections.
#pragma once

#include <string>

namespace corvane {

struct Run;

// The library section being read and the library being loaded, in the current reading:
// a new reading starts with neither.
struct LibraryState {
    int librarySection = 0;  // 0 outside; 1, 2, 3 after #LIBRARYSTART, 1, 2
    int libraryLoad = 0;     // 0 none; 1, 2, 3 after #LIBRARYLOAD, 1, 2; not back to 0 in a reading
    bool saveLibraryFile = false;  // a named #LIBRARYLOAD waits for its #LIBRARYEND
    std::string libraryFilePath;   // from the start folder, or absolute
    std::string libraryText;       // the loaded lines for the file, each ending in CR LF
};

// True when the line is a library directive, which takes no further test.
bool takeLibraryDirective(Run& run);
// While a library is loaded: takes or drops the line; false when none is loaded.
bool takeLibraryLine(Run& run);
// Drops a line inside a library section that is left out; false otherwise.
bool dropLibrarySectionLine(Run& run);

// The file a #LIBRARYLOAD name saves into: ".lib" is added unless the name ends in it,
// letter case ignored.
std::string libraryFileName(const std::string& name);

}  // namespace corvane
