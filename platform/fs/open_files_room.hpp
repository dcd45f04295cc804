#pragma once

#include <cstddef>

namespace platform::fs {

// How many more descriptors the process may open: its soft limit (`ulimit -n`) less those open
// now. Where the open ones cannot be counted (no `/proc`), a few dozen are taken as open.
std::size_t open_files_room();

// `full`, the width a piece of concurrent work runs at where descriptors are plenty, narrowed in
// the proportion that `room` falls short of `full_need` (what the whole work holds open at full
// width); at least one. Work sized so opens fewer files at once, and slows, where the limit is low.
std::size_t width_within_room(std::size_t full, std::size_t room, std::size_t full_need);

} // namespace platform::fs
