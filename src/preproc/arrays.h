// #ARRAYGENERATE, #ARRAYEND, the lines of an array block, #ARRAYSTART, #ARRAYINCLUDE.
#pragma once

namespace corvane {

struct Run;

// The array block being collected and the generator's arguments; never reset.
struct ArrayState {};

void applyArrayDirectives(Run& run);

}  // namespace corvane
