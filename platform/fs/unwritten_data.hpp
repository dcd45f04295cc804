#pragma once

#include <cstdint>
#include <optional>

namespace platform::fs {

// What the whole system has written to files but not yet put on a disk (`Dirty` and `Writeback`
// of `/proc/meminfo`), in bytes; none where that cannot be read. A flush of a whole file system
// waits for at most this much of what other processes wrote.
std::optional<std::uint64_t> system_unwritten_bytes();

} // namespace platform::fs
