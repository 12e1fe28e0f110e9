#include "pio/pio_assembler.h"

namespace corvane {

void startPioReading(PioAssembler& assembler) {
    assembler.inBlock = false;
    assembler.pio = 0;
    assembler.sm = 0;
    for (auto& block : assembler.machines)
        for (PioMachine& machine : block) machine.origin = 0;
    for (std::int64_t& address : assembler.nextAddress) address = 0;
}

void startPioBlock(PioAssembler& assembler) {
    assembler.commandsText.clear();
    assembler.summaryText.clear();
    assembler.closingText.clear();
    assembler.sideSetBase = 0;
    assembler.setBase = 0;
    assembler.outCount = 0;
    assembler.outBase = 0;
    assembler.setCount = 5;
    assembler.decodeMode = false;
}

}  // namespace corvane
