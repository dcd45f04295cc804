/*
 * Narrows the width of a sync's concurrent piece to the open files left.
 */
#include "core/env/sync_open_files.hpp"

#include "platform/fs/open_files_room.hpp"

namespace bundra::env {

std::size_t sync_width(std::size_t full) {
    const std::size_t room = platform::fs::open_files_room();
    // A room of 20 gives 0; the unsigned subtraction would wrap.
    const std::size_t usable = room > kSyncDescriptorReserve ? room - kSyncDescriptorReserve : 0;
    return platform::fs::width_within_room(full, usable, kSyncDescriptorsAtFullWidth);
}

} // namespace bundra::env
