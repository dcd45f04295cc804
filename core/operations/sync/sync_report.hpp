#pragma once

#include "core/operations/sync/sync_outcome.hpp"

#include <expected>

namespace bundra::operations {

// What a sync reports: what it installed, pruned and kept, filled as it goes so that a failed
// sync still tells what it changed, and how it ended (`Error` being its failure).
template <class Error>
struct SyncReport {
    SyncOutcome outcome;
    std::expected<void, Error> result;
    // After a sync that succeeds: whether it left the manifest as it found it, so that `env.toml`
    // need not be written again.
    bool left_alone = false;
};

} // namespace bundra::operations
