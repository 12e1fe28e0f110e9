// An instruction word shown back as text: the listing of the generated commands and
// of .decode. Decoding reads the assembler's state and changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "pio/pio_assembler.h"

namespace corvane {

// The decoded instruction, with the current machine's side-set and pins; noHints drops
// the pin hints.
std::string decodePioWord(const PioAssembler& assembler, bool noHints, std::int64_t word);
// The label recorded at the address for the current machine, else the decimal address.
std::string labelForAddress(const PioAssembler& assembler, std::int64_t address);
// The decoded word padded to the listing width, ";" and the source comment, CR LF.
std::string listingText(const PioAssembler& assembler, bool noHints, std::int64_t word, const std::string& sourceLine);

// The side-set value bits of a machine: SIDESET_COUNT less the SIDE_EN bit, which
// SIDESET_COUNT includes.
std::int64_t sideSetDataBits(const PioMachine& machine);

}  // namespace corvane
