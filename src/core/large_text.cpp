#include "core/large_text.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace corvane {
namespace {

// Below this a text's pages are few; above it a large page (2 MiB) fits whole in the room.
constexpr std::size_t largeRoom = std::size_t{8} << 20;
constexpr std::uintptr_t pageSize = 4096;

}  // namespace

void reserveLargeText(std::string& text, std::size_t size) {
    text.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (text.capacity() < largeRoom) return;
    // The advice covers whole pages inside the room; the allocator's own pages around it stay as they were.
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (start + text.capacity()) & ~(pageSize - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace corvane
