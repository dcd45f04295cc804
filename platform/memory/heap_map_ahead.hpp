#pragma once

#include <cstddef>

namespace platform::memory {

// Maps in one call up to `bytes` of the main heap's unused top, where the structures about to be
// built from a large text will land: on a virtual machine with shadow page tables each page's
// first fault exits to the hypervisor and costs about twice what mapping it ahead does. Acts only
// in a process whose heap `advise_huge_pages_for_heap` prepared (the command line's own), and
// never past the part it kept in small pages; a hint, which a kernel without it ignores.
void map_heap_ahead(std::size_t bytes);

} // namespace platform::memory
