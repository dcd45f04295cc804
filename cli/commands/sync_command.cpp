#include "cli/commands/sync_command.hpp"

#include "core/operations/run_fetcher.hpp"
#include "core/operations/run_sync.hpp"

namespace bundra::cli {

CliResult cli_sync_command(const lock::Lock& lock, const std::string& project_root, env::LocalDirectoryEnvironment& env,
                           const operations::RunResources& resources, const bundra::operations::ProvidedProjects& provided,
                           const config::LocalWorkspace* workspace, bool no_prune,
                           bundra::operations::SyncOutcome& outcome) {
    auto synced = bundra::operations::run_sync_for_python(lock, project_root, env, operations::run_fetcher(resources),
                                                        resources.runtime, provided, workspace, no_prune, outcome);
    if (synced) return {};
    return std::unexpected(std::visit([](auto& error) { return platform::error_ptr(std::move(error)); }, synced.error()));
}

} // namespace bundra::cli
