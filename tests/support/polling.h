// The polling that the desktop tests' waits share: no bare sleeps, a condition under a
// deadline.
#pragma once

#include <chrono>
#include <thread>

namespace corvane::test {

// Polls until ready() holds; false when the limit runs out.
template <class Ready>
bool pollUntil(Ready ready, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace corvane::test
