// The option records that directives set; one each per run, never reset.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct DirectiveOptions {
    bool debugLog = false;
    int windowDelay = 50;  // key delay in milliseconds, never below 1
    bool keepComments = false;
    bool passIncludes = false;
    bool noLibrary = false;
    bool espMode = false;
    bool targetFound = false;
    std::string targetLine;  // the 'target line as written, ending in CR LF
    bool targetLinePending = false;  // the 'target line is on its way to the writer
    bool winBasic = false;
    bool autoRun = false;
};

struct PasmOptions {
    bool noInit = false;
    bool noSetPin = false;
    bool showRegs = false;
    bool noHints = false;
    // Read .side_set N opt and a program without .wrap as the SDK's assembler does.
    bool pioasm = false;
    // #PASMCFG rp2350: the source targets the RP2350 (as does a .pio_version 1 program).
    bool rp2350 = false;
    std::int64_t simulationCycles = 0;  // #PIOSIM: the cycles to simulate, 0 for none
};

}  // namespace corvane
