#pragma once

namespace bundra::operations {

// What the user chose about a sync, as the command line's options and the Python function's
// arguments give it. A new choice is a field here, read by each front end and used by the sync;
// nothing between them names it.
struct SyncOptions {
    // Keep installed projects the lock no longer names.
    bool no_prune = false;
    friend bool operator==(const SyncOptions&, const SyncOptions&) = default;
};

} // namespace bundra::operations
