/*
 * Gathers what the assembled blocks load into the setup that the simulation runs from.
 * noteLoadedWord collects a block's words, and loadBlockProgram, at the block's end, stores the
 * machine's images and copies the words into the PIO's memory. The mark functions can still flag a
 * load afterwards, so simulationSetupOf has to come last.
 */
#include "pio/sim_setup.h"

namespace corvane {

// The command loads what its texts say, so a value of more digits than the text holds
// loads its first digits, as the command does.
void noteLoadedWord(PioAssembler& assembler, const std::string& addressText, const std::string& wordText) {
    const int address = std::stoi(addressText, nullptr, 16);
    // An address past the instruction memory is dropped here, so loadBlockProgram can index with
    // it unchecked.
    if (address >= instructionMemorySize) return;
    assembler.blockWords.push_back(
        {assembler.pio, address, static_cast<std::uint16_t>(std::stoul(wordText, nullptr, 16))});
}

void loadBlockProgram(PioAssembler& assembler, bool withErrors) {
    const PioMachine& machine = currentMachine(assembler);
    // A copy of the images as they are now. It is made even with errors, so that simulationSetupOf
    // can name the machine as skipped.
    currentMachine(assembler).loaded = PioLoadedProgram{machine.execctrl,  machine.pinctrl,   machine.shiftctrl,
                                                        machine.origin,    machine.frequency, withErrors,
                                                        assembler.blockSerial};
    if (withErrors) return;
    for (const PioBlockWord& word : assembler.blockWords)
        assembler.loadedWords[static_cast<std::size_t>(word.pio)][static_cast<std::size_t>(word.address)] = word.word;
}

void markLoadedWithErrors(PioMachine& machine) {
    if (machine.loaded) machine.loaded->withErrors = true;
}

void markBlockWithErrors(PioAssembler& assembler, int block) {
    // Finds machines by the block of their latest load; one that another block has loaded since is
    // left alone.
    for (auto& machines : assembler.machines)
        for (PioMachine& machine : machines)
            if (machine.loaded && machine.loaded->block == block) markLoadedWithErrors(machine);
}

SimSetup simulationSetupOf(const PioAssembler& assembler, std::int64_t cycles, bool rp2350,
                           std::vector<SimSkipped>& skipped) {
    SimSetup setup;
    setup.rp2350 = rp2350;
    setup.cycles = cycles;
    setup.inputLevels = assembler.simInputLevels;
    for (int pio = 0; pio < pioBlockCount; ++pio) {
        SimBlockSetup block;
        block.pio = pio;
        block.memory = assembler.loadedWords[static_cast<std::size_t>(pio)];
        for (int sm = 0; sm < machineCount; ++sm) {
            const PioMachine& machine = assembler.machines[pio][sm];
            if (!machine.loaded) continue;
            if (machine.loaded->withErrors) {
                skipped.push_back({pio, sm});
                continue;
            }
            const PioLoadedProgram& program = *machine.loaded;
            // The mask wraps the origin into the memory: with 32 words, 33 becomes 1. The FIFO
            // words come from the machine itself, not from the copy made at load.
            block.machines.push_back({sm, program.pinctrl, program.execctrl, program.shiftctrl,
                                      static_cast<int>(program.origin & (instructionMemorySize - 1)),
                                      program.frequency, machine.simTxWords, machine.simRxEntries});
        }
        // Blocks without a machine to run are left out, so an index into setup.blocks is not the
        // PIO number.
        if (!block.machines.empty()) setup.blocks.push_back(std::move(block));
    }
    return setup;
}

}  // namespace corvane
