#pragma once

#include <string>
#include <vector>

namespace bundra::operations {

// One locked project as the sync reports it: its first identifier and its locked version.
struct SyncedProject {
    std::string iri;
    std::string version;
    friend bool operator==(const SyncedProject&, const SyncedProject&) = default;
};

// What a sync did, filled as it goes so that a failed sync still tells what it changed. The
// sync only appends.
struct SyncOutcome {
    std::vector<SyncedProject> installed;
    std::vector<SyncedProject> pruned;
    std::vector<SyncedProject> kept;
    friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};

} // namespace bundra::operations
