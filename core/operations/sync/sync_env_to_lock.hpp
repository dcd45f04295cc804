#pragma once

#include "core/config/workspace_info.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/env/sync_error.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/sync/sync_options.hpp"
#include "core/operations/sync/sync_report.hpp"
#include "core/operations/sync/sync_storages.hpp"

#include <string_view>
#include <vector>

namespace bundra::operations {

class InstallsDuringLock;

// Where the projects of a sync come from: the storages that open each kind of source, the
// projects the tooling provides instead, and the installs begun during a lock the sync made
// first. Each outlives the sync.
struct SyncSources {
    const SyncStorages& storages;
    const ProvidedProjects& provided;
    InstallsDuringLock* begun = nullptr;
};

using EnvSyncReport = SyncReport<env::SyncError>;

// The user's own directories, whose entries the sync rebuilds from the lock before its last
// write (`refresh_editable_entries`): the working project's directory and its workspace, if any.
struct UserEntries {
    std::string_view project_root;
    const config::WorkspaceInfo* workspace = nullptr;
};

// Makes the environment hold what the lock names. In lock order: a provided project is left
// alone, one installed with a recorded checksum is kept, an editable one is left where it is,
// any other is installed from each of its sources in turn after its checksum is checked. Then,
// unless `options.no_prune`, installed versions the lock does not name are removed. Once the
// installed files are on the disk, one write of `env.toml` records the installs, leaves out what
// was removed (whose directories go after it) and, given `user_entries`, holds the user's own
// entries rebuilt from the lock. The report's outcome grows as the sync goes, and the first
// failure ends the sync with every install before it in place and recorded.
//
// An editable or workspace entry of the same IRI and version is the user's own directory: it
// is dropped from the manifest (its files stay) before an install takes its place, and pruning
// leaves workspace entries alone. Without `user_entries`, callers rebuild both kinds after the
// sync.
//
// `sources.begun`, when the sync locked first, holds the installs begun during that lock; the
// sync takes them over at their projects' turns as if it had begun them itself.
//
// The report's `left_alone` tells whether the sync left the manifest as it found it and wrote
// no `env.toml`.
EnvSyncReport sync_env_to_lock(const std::vector<lock::Project>& projects, env::LocalDirectoryEnvironment& env,
                               const SyncSources& sources, const SyncOptions& options,
                               const UserEntries* user_entries = nullptr);

} // namespace bundra::operations
