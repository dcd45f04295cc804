#include "platform/memory/heap_map_ahead.hpp"

#include "platform/memory/heap_huge_pages.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::memory {
namespace {

// glibc's own cap on blocks served by mmap, put back once the heap's top has moved.
constexpr int kDefaultMmapMax = 65536;
// The small-paged part is at most two huge pages past where the heap ended when it was advised;
// a top further below means the heap is not laid out as that left it, and it is not moved.
constexpr std::uintptr_t kMostSmallPartBytes = std::uintptr_t{8} << 20;

// The block that holds the rest of the small-paged part once the top has moved past it: its
// pages are never touched, so it costs address space only. Kept reachable for leak checkers.
void* g_small_part_held = nullptr;

// Where the main heap's top chunk, which serves new blocks once the free lists cannot, begins:
// it ends at the break.
std::uintptr_t heap_top() {
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    return end - ::mallinfo2().keepcost;
}

// Takes the rest of the small-paged part as one block, so that what is built next comes from the
// huge-paged part. mmap is barred meanwhile so that the block is carved from the top, whatever
// the threshold. A block served from anywhere else is given back.
void move_top_to_huge_part(std::uintptr_t top, std::uintptr_t huge) {
    if (huge - top > kMostSmallPartBytes) return;
    ::mallopt(M_MMAP_MAX, 0);
    // The chunk of a request of n bytes spans n plus one size word: it ends right at `huge`.
    void* held = std::malloc(huge - top - sizeof(std::size_t));
    ::mallopt(M_MMAP_MAX, kDefaultMmapMax);
    const auto at = reinterpret_cast<std::uintptr_t>(held);
    if (held != nullptr && (at < top || at >= huge)) {
        std::free(held);
        return;
    }
    g_small_part_held = held;
}

} // namespace

void map_heap_ahead(std::size_t bytes) {
    const auto advised = advised_heap();
    if (!advised) return;
    const auto huge = reinterpret_cast<std::uintptr_t>(advised->begin);
    const std::uintptr_t top = heap_top();
    if (top >= huge) return;
    if (bytes >= kHugePagesWorthBytes) {
        static std::once_flag once;
        std::call_once(once, [&] { move_top_to_huge_part(top, huge); });
        if (heap_top() >= huge) return;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (top + page - 1) & ~(page - 1);
    const std::uintptr_t last = std::min(huge, (top + bytes) & ~(page - 1));
#ifdef MADV_POPULATE_WRITE
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

} // namespace platform::memory
