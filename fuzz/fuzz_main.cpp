// The libFuzzer entry point: a whole run per mode; a status other than 0, 1 or 2 is a
// fault, like a crash or a sanitizer report.
#include <cstdlib>

#include "whole_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const corvane::ModeStatus& run : corvane::runWholeInput(data, size))
        if (run.status < 0 || run.status > 2) std::abort();
    return 0;
}
