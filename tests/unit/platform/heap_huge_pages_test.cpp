/*
 * Checks that the C library's heap grows into a reserve advised for huge pages, and that mapping
 * ahead brings in only the memory it should. What happened is read back from the system: mapping
 * flags from /proc/self/smaps, resident pages through mincore, the heap's end from sbrk. The heap
 * belongs to the process and keeps its state from one test to the next, so both tests ask for the
 * advised range first and skip when there is none.
 */
#include "platform/memory/heap_huge_pages.hpp"
#include "platform/memory/heap_map_ahead.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The flags /proc/self/smaps gives the mapping holding `address`.
std::string vm_flags_at(std::uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream head(line);
        // A mapping starts with a line such as `1000-3000 rw-p`, and its attributes follow, so
        // `inside` holds until the next range. The dash is checked because an attribute's name can
        // begin with hex digits too, as `AnonHugePages` does.
        if (head >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= address && address < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line;
        }
    }
    return {};
}

TEST(HeapHugePages, TheHeapGrowsIntoAnAdvisedReserveThatLaterAllocationsUse) {
    const auto advised = platform::memory::advise_huge_pages_for_heap();
    if (!advised) GTEST_SKIP() << "the allocator here does not grow the C library's heap in place";
    const auto begin = reinterpret_cast<std::uintptr_t>(advised->begin);
    EXPECT_EQ(begin % (std::uintptr_t{2} << 20), 0U);
    EXPECT_GE(advised->bytes, platform::memory::kHugeHeapReserve / 2 - (std::size_t{4} << 20));
    // `hg` is the flag the kernel shows for memory advised with MADV_HUGEPAGE. The first and the
    // last byte are both looked up, since the range could be split over several mappings.
    EXPECT_NE(vm_flags_at(begin).find(" hg"), std::string::npos) << vm_flags_at(begin);
    EXPECT_NE(vm_flags_at(begin + advised->bytes - 1).find(" hg"), std::string::npos);

    // Small allocations past the first huge pages land in the reserve.
    std::vector<void*> blocks;
    bool landed = false;
    // At most 16384 blocks of 1 KiB, 16 MiB in all. They are kept until the loop ends, because
    // malloc could hand a freed block out again and the heap would stop growing.
    for (int i = 0; i < 16384 && !landed; ++i) {
        blocks.push_back(std::malloc(1024));
        const auto at = reinterpret_cast<std::uintptr_t>(blocks.back());
        landed = begin <= at && at < begin + advised->bytes;
    }
    for (void* block : blocks)
        std::free(block);
    EXPECT_TRUE(landed);

    const auto again = platform::memory::advise_huge_pages_for_heap();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->begin, advised->begin);
}

// Whether each page of [begin, end) is in memory.
std::vector<bool> resident(std::uintptr_t begin, std::uintptr_t end) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((end - begin) / page);
    // mincore needs `begin` on a page boundary. On failure the empty result equals none of the
    // non-empty vectors the tests expect.
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, flags.data()) != 0) return {};
    std::vector<bool> in(flags.size());
    for (std::size_t i = 0; i < flags.size(); ++i)
        in[i] = (flags[i] & 1) != 0;
    return in;
}

// In glibc `keepcost` is the size of the free chunk at the top of the heap, so break minus
// `keepcost` is where that chunk begins.
std::uintptr_t heap_top() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)) - ::mallinfo2().keepcost; }

// A small need maps the heap's unused top as far as asked; a large one moves the top into the
// part advised for huge pages, once, and nothing of the small part's rest or of that part is
// mapped ahead.
TEST(HeapHugePages, MappingAheadMapsSmallNeedsAndMovesLargeOnesIntoHugePages) {
    const auto advised = platform::memory::advise_huge_pages_for_heap();
    if (!advised) GTEST_SKIP() << "the allocator here does not grow the C library's heap in place";
    ASSERT_TRUE(platform::memory::advised_heap());
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to a page start: with 4096-byte pages, 0x5001 becomes 0x6000.
    const std::uintptr_t first = (heap_top() + page - 1) & ~(page - 1);
    const auto huge = reinterpret_cast<std::uintptr_t>(advised->begin);
    ASSERT_GT(huge, first + 8 * page);

    platform::memory::map_heap_ahead(8 * page);
    // Seven pages and not eight: the request counts from the heap's top, which can lie inside a
    // page, so the eighth page after `first` may be covered only in part.
    EXPECT_EQ(resident(first, first + 7 * page), std::vector<bool>(7, true));
    EXPECT_LT(heap_top(), huge);

    platform::memory::map_heap_ahead(platform::memory::kHugePagesWorthBytes);
    EXPECT_GE(heap_top(), huge);
    EXPECT_LT(heap_top(), huge + page);
    void* block = std::malloc(std::size_t{64} << 10);
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    EXPECT_TRUE(huge <= at && at < huge + advised->bytes);
    std::free(block);

    // The top is already in the advised part, so even this larger need must leave that part's last
    // page out of memory.
    platform::memory::map_heap_ahead(std::size_t{64} << 20);
    const std::uintptr_t last = huge + advised->bytes - page;
    EXPECT_EQ(resident(last, last + page), std::vector<bool>{false});
}

} // namespace
