/*
 * Brings the lock and the environment into line after a project's usages changed. The add path
 * writes a new lock and passes it to the sync path, which a caller that already holds a lock can
 * enter directly. Both derive the provided projects from the same option, so locking and syncing
 * treat the standard libraries alike.
 */
#include "cli/commands/lock_and_sync_after_add.hpp"

#include "cli/commands/env_create.hpp"
#include "cli/commands/sync_cli_result.hpp"
#include "core/operations/lock/project_lock.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/sync/run_sync.hpp"
#include "core/operations/sync/sync_storages.hpp"

namespace bundra::cli {

CliResult lock_and_sync_after_add(const UsageChangeRelock& relock, operations::RunContext& context,
                                  const operations::RunResources& resources) {
    const auto provided = operations::provided_projects_table(relock.lock.options.include_std);
    auto lock = operations::write_project_lock(relock.lock, {context, resources, provided});
    if (!lock) return std::unexpected(std::move(lock.error()));
    return sync_after_usage_change(*lock, relock, context, resources);
}

CliResult sync_after_usage_change(const lock::Lock& lock, const UsageChangeRelock& relock,
                                  operations::RunContext& context, const operations::RunResources& resources) {
    if (relock.no_sync) return {};
    const std::string& project_root = relock.lock.project_root;
    std::optional<std::string> workspace_root;
    if (context.workspace) workspace_root = context.workspace->root;
    // The environment is moved out of the context here, so `context.env` must not be relied on
    // again until it is stored back below.
    auto env = open_found_or_create_env(std::move(context.env), workspace_root, project_root, context.current_dir);
    if (!env) return std::unexpected(std::move(env.error()));
    const auto provided = operations::provided_projects_table(relock.lock.options.include_std);
    const operations::SyncRequest request{
        lock, project_root, context.workspace ? &*context.workspace : nullptr, relock.sync_options};
    auto synced =
        sync_cli_result(operations::run_sync(request, {*env, operations::run_sync_remote(resources), provided}));
    // Stored back whether or not the sync succeeded, and only after it, since the sync works on
    // `*env`. A newly created environment reaches the context this way too.
    context.env = std::move(*env);
    return synced;
}

} // namespace bundra::cli
