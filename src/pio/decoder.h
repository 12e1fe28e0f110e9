// An instruction word shown back as text: the listing of the generated commands and
// of .decode.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct Run;
struct PioMachine;

// The decoded instruction; recomputes sideSetCount from the current machine's images.
std::string decodePioWord(Run& run, std::int64_t word);
// The label recorded at the address for the current machine, else the decimal address.
std::string labelForAddress(const Run& run, std::int64_t address);
// The decoded word padded to the listing width, ";" and the source comment, CR LF.
std::string listingText(Run& run, std::int64_t word, const std::string& sourceLine);

// The side-set value bits of a machine: SIDESET_COUNT less the SIDE_EN bit, which
// SIDESET_COUNT includes.
std::int64_t sideSetDataBits(const PioMachine& machine);

}  // namespace corvane
