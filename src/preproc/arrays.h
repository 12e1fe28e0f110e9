// #ARRAYGENERATE, #ARRAYEND, the lines of an array block, #ARRAYSTART, #ARRAYINCLUDE.
#pragma once

namespace corvane {

struct Run;

void applyArrayDirectives(Run& run);

}  // namespace corvane
