#include "cli/commands/lock_and_sync_after_add.hpp"

#include "cli/commands/env/env_create.hpp"
#include "cli/commands/lock_command.hpp"
#include "cli/commands/sync_cli_result.hpp"
#include "core/operations/lock/config_overrides.hpp"
#include "core/operations/lock/project_lock.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/lock/run_fetcher.hpp"
#include "core/operations/sync/run_sync.hpp"

namespace bundra::cli {

CliResult lock_and_sync_after_add(bool no_sync, bool no_prune, const ResolutionOptions& options,
                                  const config::Config& config, const std::string& project_dir, operations::RunContext& context,
                                  const operations::RunResources& resources) {
    const auto provided = operations::provided_projects_table(options.include_std);
    auto lock = write_project_lock(
        {options, config, project_dir, operations::workspace_iris_of_member_dir(context, project_dir)},
        {context, resources, provided});
    if (!lock) return std::unexpected(std::move(lock.error()));
    if (no_sync) return {};
    const operations::SyncRequest request{
        *lock, project_dir, context.workspace ? &*context.workspace : nullptr, {.no_prune = no_prune}};
    return sync_env_after_usage_change(request, options.include_std, context, resources);
}

CliResult sync_env_after_usage_change(const operations::SyncRequest& request, bool include_std,
                                      operations::RunContext& context, const operations::RunResources& resources) {
    std::optional<std::string> workspace_root;
    if (context.workspace) workspace_root = context.workspace->root;
    auto env =
        open_found_or_create_env(std::move(context.env), workspace_root, request.project_root, context.current_dir);
    if (!env) return std::unexpected(platform::error_ptr(std::move(env.error())));
    const auto provided = operations::provided_projects_table(include_std);
    auto synced =
        sync_cli_result(operations::run_sync(request, {*env, operations::run_sync_remote(resources), provided}));
    context.env = std::move(*env);
    return synced;
}

} // namespace bundra::cli
