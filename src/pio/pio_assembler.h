// The PIO assembler's state for the whole run.
#pragma once

namespace corvane {

struct PioAssembler {
    bool inBlock = false;  // between a #PIOSTART and a #PIOEND line
};

}  // namespace corvane
