#pragma once

#include <cstddef>

namespace bundra::env {

// What a sync's concurrent pieces hold open together at their full widths, about: the copy
// threads (8, a few each), the copies ahead (8), the downloads ahead (32, a socket and a file
// each), the files gathered for a flush (64) and the installs begun during the lock (256, their
// archive and copy each).
inline constexpr std::size_t kSyncDescriptorsAtFullWidth = 1024;
// Descriptors left aside for what the sync opens beside those pieces: libcurl's own, the
// interpreter's, the environment's held directories, the lockfile and `env.toml`.
inline constexpr std::size_t kSyncDescriptorReserve = 24;

// The width `full` of one concurrent piece of a sync, narrowed where the process's limit of open
// files leaves less room than the pieces hold at full width: a low limit slows a sync, never
// fails it. The room is taken as it is at the call, so a piece sized while others hold their
// descriptors is sized within what they left.
std::size_t sync_width(std::size_t full);

} // namespace bundra::env
