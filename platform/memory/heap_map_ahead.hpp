#pragma once

#include <cstddef>

namespace platform::memory {

// From this much on, what a parse is about to build goes to huge pages: on a virtual machine with
// shadow page tables every small page's first touch exits to the hypervisor, once from the kernel
// (the read) and once from the program, at about 4 µs each, where a huge page's first fault costs
// some 130 µs.
inline constexpr std::size_t kHugePagesWorthBytes = std::size_t{256} << 10;

// Readies the main heap for up to `bytes` of structures about to be built from a large text. At
// kHugePagesWorthBytes or more, the first time, the heap's top moves past the part kept in small
// pages (the rest of that part is held unused, address space only), so that the structures land
// in huge pages. Otherwise, or where the top could not move, the small-paged top is mapped in one
// call, never past that part. Acts only in a process whose heap `advise_huge_pages_for_heap`
// prepared (the command line's own); a hint, which a kernel without it ignores.
void map_heap_ahead(std::size_t bytes);

} // namespace platform::memory
