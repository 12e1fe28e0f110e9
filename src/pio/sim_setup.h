// What the simulation starts from, gathered from what the blocks load: the words of their
// PIO PROGRAM LINE commands and the images of their PIO INIT MACHINE commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pio/pio_assembler.h"
#include "pio/sim.h"
#include "pio/sim_report.h"

namespace corvane {

// A PIO PROGRAM LINE command of the block being assembled, by its address and word texts.
void noteLoadedWord(PioAssembler& assembler, const std::string& addressText, const std::string& wordText);
// At the block's end: its machine gets the images of its PIO INIT MACHINE command, and the
// block's words are loaded unless it had errors.
void loadBlockProgram(PioAssembler& assembler, bool withErrors);
// An error that the end of the second reading finds (a label that moved, a define of the
// first reading only): the machine, or the machines that the block of the source loaded,
// are not simulated, as after any block with errors. Their words stay loaded.
void markLoadedWithErrors(PioMachine& machine);
void markBlockWithErrors(PioAssembler& assembler, int block);
// Every machine that got a program, by PIO block, all of them to run in lock step; a
// machine whose block had errors is left out, and named in `skipped`. With rp2350 the
// machines are the RP2350's.
SimSetup simulationSetupOf(const PioAssembler& assembler, std::int64_t cycles, bool rp2350,
                           std::vector<SimSkipped>& skipped);

}  // namespace corvane
