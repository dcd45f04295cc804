#include "cli/commands/sync_command.hpp"

#include "cli/commands/env/env_create.hpp"
#include "core/operations/run_fetcher.hpp"
#include "core/operations/run_sync.hpp"

namespace bundra::cli {

CliResult cli_sync_command(const lock::Lock& lock, const std::string& project_root, env::LocalDirectoryEnvironment& env,
                           const operations::RunResources& resources,
                           const bundra::operations::ProvidedProjects& provided,
                           const config::LocalWorkspace* workspace, const bundra::operations::SyncOptions& options,
                           bundra::operations::SyncOutcome& outcome, bundra::operations::InstallsDuringLock* begun) {
    auto synced = bundra::operations::run_sync(lock, project_root, env, operations::run_fetcher(resources),
                                               resources.runtime, provided, workspace, options, outcome, begun);
    if (synced) return {};
    return std::unexpected(std::visit([](auto& error) { return platform::error_ptr(std::move(error)); }, synced.error()));
}

std::unique_ptr<bundra::operations::InstallsDuringLock>
installs_during_sync_lock(const std::string& project_root, const operations::RunContext& context,
                          const operations::RunResources& resources,
                          const bundra::operations::ProvidedProjects& provided) {
    namespace ops = bundra::operations;
    if (!ops::installs_may_begin_during_lock()) return nullptr;
    const config::LocalWorkspace* workspace = context.workspace ? &*context.workspace : nullptr;
    auto storages = ops::sync_storages_over(ops::sync_base_dir(project_root, workspace),
                                            operations::run_fetcher(resources), resources.runtime);
    std::optional<std::string> workspace_root;
    if (workspace) workspace_root = workspace->root;
    std::optional<std::string> project_dir;
    if (context.project) project_dir = context.project->project_path;
    return std::make_unique<ops::InstallsDuringLock>(
        std::move(storages), context.env, new_env_path(workspace_root, project_dir, context.current_dir), provided);
}

} // namespace bundra::cli
