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
