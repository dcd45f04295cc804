#include "platform/memory/heap_map_ahead.hpp"

#include "platform/memory/heap_huge_pages.hpp"

#include <algorithm>
#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::memory {

void map_heap_ahead(std::size_t bytes) {
    const auto advised = advised_heap();
    if (!advised) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The top chunk, which serves new blocks once the free lists cannot, ends at the break.
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t top = end - ::mallinfo2().keepcost;
    const std::uintptr_t first = (top + page - 1) & ~(page - 1);
    const std::uintptr_t last = std::min(reinterpret_cast<std::uintptr_t>(advised->begin), (top + bytes) & ~(page - 1));
#ifdef MADV_POPULATE_WRITE
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

} // namespace platform::memory
