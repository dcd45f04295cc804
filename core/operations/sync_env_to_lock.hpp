#pragma once

#include "core/env/env_manifest_stage.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/env/sync_error.hpp"
#include "core/lock/lock.hpp"
#include "core/model/project_contents.hpp"
#include "core/operations/sync_options.hpp"
#include "core/operations/sync_outcome.hpp"
#include "core/operations/sync_storages.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bundra::operations {

// The projects the caller's tooling already provides, by IRI; each carries its version.
using ProvidedProjects = std::unordered_map<std::string, std::vector<model::ProjectContents>>;

class InstallsDuringLock;

// Whether the sync installs `project` from its sources into the environment `stage` stands
// for: neither provided nor installed already with a checksum its lockfile recorded.
bool sync_will_install(const lock::Project& project, const env::EnvManifestStage& stage,
                       const ProvidedProjects& provided);

// Makes the environment hold what the lock names. In lock order: a provided project is left
// alone, one installed with a recorded checksum is kept, an editable one is left where it is,
// any other is installed from each of its sources in turn after its checksum is checked. Then,
// unless `options.no_prune`, installed versions the lock does not name are removed. Every install and
// removal writes `env.toml` itself, and `outcome` grows as the sync goes, so the first failure
// ends the sync with everything before it in place and recorded.
//
// An editable or workspace entry of the same IRI and version is the user's own directory: it
// is dropped from the manifest (its files stay) before an install takes its place, and pruning
// leaves workspace entries alone. Callers rebuild both kinds after the sync.
//
// `begun`, when the sync locked first, holds the installs begun during that lock; the sync takes
// them over at their projects' turns as if it had begun them itself.
//
// `left_alone`, when given, is set after a sync that succeeds to whether the sync left the
// manifest as it found it and wrote no `env.toml`.
std::expected<void, env::SyncError> sync_env_to_lock(const std::vector<lock::Project>& projects,
                                                     env::LocalDirectoryEnvironment& env, const SyncStorages& storages,
                                                     const ProvidedProjects& provided, const SyncOptions& options,
                                                     SyncOutcome& outcome, InstallsDuringLock* begun = nullptr,
                                                     bool* left_alone = nullptr);

} // namespace bundra::operations
