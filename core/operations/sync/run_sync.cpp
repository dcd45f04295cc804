#include "core/operations/sync/run_sync.hpp"

#include "core/env/env_stage.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/held_env_dir.hpp"
#include "core/operations/sync/installs_during_lock.hpp"
#include "core/operations/sync/sync_env_to_lock.hpp"

#include <utility>

namespace bundra::operations {
namespace {

SyncRunReport failed(SyncRunReport report, SyncRunError error) {
    report.result = std::unexpected(std::move(error));
    return report;
}

} // namespace

const std::string& sync_base_dir(const std::string& project_root, const config::LocalWorkspace* workspace) {
    return workspace ? workspace->root : project_root;
}

SyncRunReport run_sync(const SyncRequest& request, const SyncServices& services) {
    env::LocalDirectoryEnvironment& env = services.env;
    InstallsDuringLock* begun = services.begun;
    // Held once: everything the sync reads, writes and removes in the environment goes through it.
    if (auto held = env::hold_env_dir(env); !held) return failed({}, std::move(held.error()));
    // First, so that everything the sync stages goes before the stage does.
    const auto stage = env::open_env_stage(env);
    if (begun) begun->lock_done();
    const SyncStorages storages = begun ? begun->storages()
                                        : sync_storages_over(sync_base_dir(request.project_root, request.workspace),
                                                             services.remote.fetcher, services.remote.runtime);
    const UserEntries user_entries{request.project_root, request.workspace ? &request.workspace->info : nullptr};
    auto synced = sync_env_to_lock(request.lock.projects, env, {storages, services.provided, begun}, request.options,
                                   &user_entries);
    SyncRunReport report{std::move(synced.outcome), {}};
    if (!synced.result) return failed(std::move(report), std::move(synced.result.error()));
    report.left_alone = synced.left_alone;
    // Installs begun during a lock worked on a manifest of their own: the file is compared.
    const bool manifest_as_read = !begun && report.left_alone;
    if (auto written = env::update_env_toml_file(env, manifest_as_read); !written)
        return failed(std::move(report), std::move(written.error()));
    return report;
}

} // namespace bundra::operations
