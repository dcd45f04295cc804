/*
 * Runs a sync in three stages: get a lock, open or create the environment, then hand both to the
 * command body. The lock is read from the lockfile or, when that is absent, computed, with
 * installs already begun alongside. `provided` and `begun` are filled in the first stage and live
 * here until the last one has returned. An error in an earlier stage ends the run.
 */
#include "cli/commands/sync_entry.hpp"

#include "cli/commands/env/env_create.hpp"
#include "cli/commands/lock_command.hpp"
#include "cli/commands/project_root_or_current.hpp"
#include "cli/commands/sync_command.hpp"
#include "core/lock/lockfile_io.hpp"
#include "core/operations/config_overrides.hpp"
#include "core/operations/project_lock.hpp"
#include "core/operations/provided_projects.hpp"
#include "platform/error/internal_error.hpp"

#include <memory>

namespace bundra::cli {
namespace {

// The lockfile in `root` with the projects provided for it, or a new lock of the project there
// when there is none; the installs of such a new lock begin in `begun` while it is computed.
std::expected<lock::Lock, platform::ErrorPtr>
lock_for_sync(const command_args::Sync& sync, const std::string& root, const config::Config& config,
              const operations::RunContext& context, const operations::RunResources& resources,
              operations::ProvidedProjects& provided, std::unique_ptr<operations::InstallsDuringLock>& begun) {
    const bool include_std = sync.resolution_options.include_std;
    auto lock = lock::read_lockfile(root);
    if (lock) {
        // With an existing lockfile the table is worked out from the projects it lists, and
        // `begun` stays null, since no lock is computed.
        provided = operations::provided_projects_for_lock(include_std, lock->projects);
        return std::move(*lock);
    }
    // Only an absent lockfile leads to a new lock. One that is there but fails to read ends the
    // run instead of being replaced.
    if (!lock.error().absent()) return std::unexpected(platform::error_ptr(std::move(lock.error())));
    provided = operations::provided_projects_table(include_std);
    // The table has to be filled before this call, which hands it to the installs.
    begun = installs_during_sync_lock(root, context, resources, provided);
    return cli_lock_command(sync.resolution_options, config, root, context, resources, provided,
                            operations::workspace_iris_of_current_project(context), begun.get());
}

} // namespace

CliResult cli_sync_entry(const command_args::Sync& sync, const config::Config& config,
                         operations::RunContext& context, const operations::RunResources& resources) {
    operations::ProvidedProjects provided;
    const std::string root = project_root_or_current(context);
    // Declared after `provided`, so it is destroyed first and the installs do not outlive the
    // table they were begun with.
    std::unique_ptr<operations::InstallsDuringLock> begun;
    auto lock = lock_for_sync(sync, root, config, context, resources, provided, begun);
    if (!lock) return std::unexpected(std::move(lock.error()));
    std::optional<std::string> workspace_root;
    if (context.workspace) workspace_root = context.workspace->root;
    std::optional<std::string> project_root;
    if (context.project) project_root = context.project->project_path;
    // The run ends with the sync: the environment found is handed over, not copied.
    auto env = open_found_or_create_env(std::move(context.env), workspace_root, project_root, context.current_dir);
    if (!env) return std::unexpected(platform::error_ptr(std::move(env.error())));
    bundra::operations::SyncOutcome outcome;
    return cli_sync_command(*lock, root, *env, resources, provided, context.workspace ? &*context.workspace : nullptr,
                            sync.sync_options, outcome, begun.get());
}

} // namespace bundra::cli
