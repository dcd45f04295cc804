#include "platform/memory/heap_huge_pages.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::memory {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// glibc's own padding of a heap growth, put back when the heap could not grow in place.
constexpr int kDefaultTopPad = 128 << 10;
// Blocks taken to use up the room left at the heap's top: below every mmap threshold, and few,
// so that a top left large by earlier frees is given up on rather than filled.
constexpr std::size_t kFillBlock = std::size_t{64} << 10;
constexpr std::size_t kMostFillBlocks = 16;

// The advised part of the heap, once it is advised, for callers that must not advise it.
std::atomic<std::uintptr_t> g_advised{0};
std::atomic<std::size_t> g_advised_bytes{0};

std::uintptr_t heap_end() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

// Takes blocks until the heap grows past its current end; gives them all back. The end before.
std::optional<std::uintptr_t> grow_heap_once() {
    const std::uintptr_t before = heap_end();
    std::array<void*, kMostFillBlocks> blocks{};
    std::size_t taken = 0;
    while (taken < blocks.size() && heap_end() == before)
        if ((blocks[taken++] = std::malloc(kFillBlock)) == nullptr) break;
    const bool grew = heap_end() > before;
    for (std::size_t i = 0; i < taken; ++i)
        std::free(blocks[i]);
    if (!grew) return std::nullopt;
    return before;
}

std::optional<AdvisedHeap> advise_once() {
    if (::mallopt(M_TOP_PAD, static_cast<int>(kHugeHeapReserve)) != 1) return std::nullopt;
    const std::optional<std::uintptr_t> before = grow_heap_once();
    const std::uintptr_t end = heap_end();
    if (!before || end - *before < kHugeHeapReserve / 2) {
        ::mallopt(M_TOP_PAD, kDefaultTopPad);
        return std::nullopt;
    }
    // Only whole huge pages, from the second on: a huge page costs as much to clear as some 260
    // small pages take to fault, which a short command never uses, so the heap's first 2-4 MiB
    // past the start keep their small pages.
    const std::uintptr_t first = ((*before + kHugePage - 1) & ~(kHugePage - 1)) + kHugePage;
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (last <= first) return std::nullopt;
    void* begin = reinterpret_cast<void*>(first);
    if (::madvise(begin, last - first, MADV_HUGEPAGE) != 0) return std::nullopt;
    return AdvisedHeap{begin, last - first};
}

} // namespace

std::optional<AdvisedHeap> advise_huge_pages_for_heap() {
    static std::once_flag once;
    static std::optional<AdvisedHeap> advised;
    std::call_once(once, [] {
        advised = advise_once();
        if (!advised) return;
        g_advised_bytes.store(advised->bytes);
        g_advised.store(reinterpret_cast<std::uintptr_t>(advised->begin));
    });
    return advised;
}

std::optional<AdvisedHeap> advised_heap() {
    const auto begin = g_advised.load();
    if (begin == 0) return std::nullopt;
    return AdvisedHeap{reinterpret_cast<const void*>(begin), g_advised_bytes.load()};
}

} // namespace platform::memory
