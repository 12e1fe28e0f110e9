// The instruction encoder: the ten instructions, .word and .decode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pio/context.h"
#include "pio/operands.h"

namespace corvane {

// One call of the line assembler: the source line as given, its word cursor, and the
// failure marker that every rejected operand sets.
struct PioLine {
    std::string_view source;  // the line the caller holds for the call
    WordCursor words;  // of the instruction or directive, positioned after its first word
    bool failed = false;
};

// A version 1 construct in a version 0 program is reported on the line, named as the
// SDK's assembler names it; true when it was.
bool versionOneRequired(PioContext& context, PioLine& line, const std::string& construct);

// What the machine's FIFO configuration leaves: an RX FIFO to push to (none when the RX
// FIFO is joined into the TX one, or its entries are registers), a TX FIFO to pull from.
bool rxFifoForPush(std::uint32_t shiftctrl);
bool txFifoForPull(std::uint32_t shiftctrl);

// nop, jmp, wait, in, out, push, pull, mov, irq, set: the words that take an address.
bool isInstructionWord(std::string_view word);

// The instruction or .word named by first (an instruction word or ".word"): its word,
// or Done when the line failed or decodeMode is set. Every instruction and .word line
// takes an address, failed or not; with decodeMode none does.
PioLineResult assembleInstruction(PioContext& context, PioLine& line, const std::string& first);
// .decode: the decoded value into the report, from here on to the end of the block
// instructions are not assembled; Nothing.
PioLineKind decodeDirective(PioContext& context, PioLine& line);

}  // namespace corvane
