#include "core/operations/run_sync.hpp"

#include "core/env/env_stage.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/held_env_dir.hpp"
#include "core/operations/refresh_editable_entries.hpp"

#include <utility>

namespace bundra::operations {

const std::string& sync_base_dir(const std::string& project_root, const config::LocalWorkspace* workspace) {
    return workspace ? workspace->root : project_root;
}

std::expected<void, SyncRunError> run_sync(const lock::Lock& lock, const std::string& project_root,
                                           env::LocalDirectoryEnvironment& env,
                                           std::shared_ptr<const project::RemoteFetcher> fetcher,
                                           project::RuntimeHandle runtime, const ProvidedProjects& provided,
                                           const config::LocalWorkspace* workspace, const SyncOptions& options,
                                           SyncOutcome& outcome, InstallsDuringLock* begun) {
    // Held once: everything the sync reads, writes and removes in the environment goes through it.
    if (auto held = env::hold_env_dir(env); !held) return std::unexpected(SyncRunError(std::move(held.error())));
    // First, so that everything the sync stages goes before the stage does.
    const auto stage = env::open_env_stage(env);
    if (begun) begun->lock_done();
    const SyncStorages storages =
        begun ? begun->storages()
              : sync_storages_over(sync_base_dir(project_root, workspace), std::move(fetcher), std::move(runtime));
    bool left_alone = false;
    if (auto synced = sync_env_to_lock(lock.projects, env, storages, provided, options, outcome, begun, &left_alone);
        !synced)
        return std::unexpected(SyncRunError(std::move(synced.error())));
    const bool refreshed =
        refresh_editable_env_entries(env, lock, project_root, workspace ? &workspace->info : nullptr);
    // Installs begun during a lock worked on a manifest of their own: the file is compared.
    const bool manifest_as_read = !begun && left_alone && !refreshed;
    if (auto written = env::update_env_toml_file(env, manifest_as_read); !written)
        return std::unexpected(SyncRunError(std::move(written.error())));
    return {};
}

} // namespace bundra::operations
