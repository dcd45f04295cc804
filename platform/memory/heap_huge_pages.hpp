#pragma once

#include <cstddef>
#include <optional>

namespace platform::memory {

// The part of the main heap that was advised for transparent huge pages.
struct AdvisedHeap {
    const void* begin = nullptr;
    std::size_t bytes = 0;
};

// Grows the main heap once by kHugeHeapReserve of untouched address space and advises its whole
// huge pages but the first for transparent huge pages, so that a command that uses much memory
// faults it in 2 MiB at a time rather than 4 KiB, and a short one never clears a huge page. Where
// a page fault is dear (a virtual machine with shadow page tables) the faults of a lock's heap
// cost as much as its parsing. For the command line's own process only:
// the heap's padding stays at the reserve and malloc's thresholds stop adapting for the rest of
// the process. Only the first call acts; it does nothing when the allocator is not the C
// library's or its heap could not grow in place (`std::nullopt`).
std::optional<AdvisedHeap> advise_huge_pages_for_heap();

// What `advise_huge_pages_for_heap` advised, without advising anything.
std::optional<AdvisedHeap> advised_heap();

inline constexpr std::size_t kHugeHeapReserve = std::size_t{32} << 20;

} // namespace platform::memory
