#include "cli/commands/sync_command.hpp"

#include "cli/commands/env_create.hpp"
#include "cli/commands/project_root_or_current.hpp"
#include "cli/commands/sync_cli_result.hpp"
#include "core/lock/lockfile_io.hpp"
#include "core/operations/lock/config_overrides.hpp"
#include "core/operations/sync/installs_during_lock.hpp"
#include "core/operations/lock/project_lock.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/run_fetcher.hpp"
#include "core/operations/sync/run_sync.hpp"

#include <memory>

namespace bundra::cli {
namespace {

// One run of `sync`: what it was given, and the root of the project it syncs.
struct SyncRun {
    const command_args::Sync& args;
    const config::Config& config;
    operations::RunContext& context;
    const operations::RunResources& resources;
    std::string root;
};

// What the sync takes from the lock it reads or makes: the projects provided for it, and the
// installs begun while a new lock was computed (they hold `provided`, so they are declared after it).
struct SyncSupply {
    operations::ProvidedProjects provided;
    std::unique_ptr<operations::InstallsDuringLock> begun;
};

std::optional<std::string> workspace_root(const operations::RunContext& context) {
    if (context.workspace) return context.workspace->root;
    return std::nullopt;
}

std::optional<std::string> project_dir(const operations::RunContext& context) {
    if (context.project) return context.project->project_path;
    return std::nullopt;
}

// The installs a sync that locks first may begin while it locks: over the run's fetcher and
// runtime, judged against the environment as the run found it.
std::unique_ptr<operations::InstallsDuringLock>
installs_during_sync_lock(const SyncRun& run, const operations::ProvidedProjects& provided) {
    namespace ops = operations;
    const config::LocalWorkspace* workspace = run.context.workspace ? &*run.context.workspace : nullptr;
    auto storages = ops::sync_storages_over(ops::sync_base_dir(run.root, workspace), ops::run_fetcher(run.resources),
                                            run.resources.runtime);
    return std::make_unique<ops::InstallsDuringLock>(
        std::move(storages), run.context.env,
        new_env_path(workspace_root(run.context), project_dir(run.context), run.context.current_dir), provided);
}

// The lockfile in the run's root with the projects provided for it, or a new lock of the project
// there when there is none; the installs of such a new lock begin in `supply` while it is computed.
std::expected<lock::Lock, platform::ErrorPtr> lock_for_sync(const SyncRun& run, SyncSupply& supply) {
    const bool include_std = run.args.resolution_options.include_std;
    auto lock = lock::read_lockfile(run.root);
    if (lock) {
        supply.provided = operations::provided_projects_for_lock(include_std, lock->projects);
        return std::move(*lock);
    }
    if (!lock.error().absent()) return std::unexpected(platform::error_ptr(std::move(lock.error())));
    supply.provided = operations::provided_projects_table(include_std);
    supply.begun = installs_during_sync_lock(run, supply.provided);
    return operations::write_project_lock({run.args.resolution_options, run.config, run.root,
                                           operations::workspace_iris_of_current_project(run.context)},
                                          {run.context, run.resources, supply.provided, supply.begun.get()});
}

} // namespace

CliResult cli_sync_command(const command_args::Sync& sync, const config::Config& config,
                           operations::RunContext& context, const operations::RunResources& resources) {
    const SyncRun run{sync, config, context, resources, project_root_or_current(context)};
    SyncSupply supply;
    auto lock = lock_for_sync(run, supply);
    if (!lock) return std::unexpected(std::move(lock.error()));
    // The run ends with the sync: the environment found is handed over, not copied.
    auto env = open_found_or_create_env(std::move(context.env), workspace_root(context), project_dir(context),
                                        context.current_dir);
    if (!env) return std::unexpected(std::move(env.error()));
    const operations::SyncRequest request{*lock, run.root, context.workspace ? &*context.workspace : nullptr,
                                          sync.sync_options};
    return sync_cli_result(operations::run_sync(
        request, {*env, operations::run_sync_remote(resources), supply.provided, supply.begun.get()}));
}

} // namespace bundra::cli
