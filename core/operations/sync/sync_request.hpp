#pragma once

#include "core/config/workspace_info.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/sync/sync_options.hpp"
#include "core/operations/sync/sync_storages.hpp"

#include <string>

namespace bundra::operations {

class InstallsDuringLock;

// What a sync is asked: that the environment hold what `lock` names, the lock's local paths
// taken against the workspace root when there is a workspace, else against `project_root`.
struct SyncRequest {
    const lock::Lock& lock;
    const std::string& project_root;
    const config::LocalWorkspace* workspace = nullptr;
    SyncOptions options;
};

// What the sync uses to do it: the environment it changes, the fetcher and runtime of its
// remote sources, the projects the tooling provides instead and, when the sync locked first,
// the installs begun during that lock (whose storages then serve the sync). Each outlives the sync.
struct SyncServices {
    env::LocalDirectoryEnvironment& env;
    RemoteSyncStorage remote;
    const ProvidedProjects& provided;
    InstallsDuringLock* begun = nullptr;
};

} // namespace bundra::operations
