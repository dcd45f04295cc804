/*
 * Removes an IRI from an environment, either in the one version given or as a whole.
 */
#include "cli/commands/cli_result.hpp"
#include "cli/commands/env/env_command_bodies.hpp"
#include "cli/commands/log_targets.hpp"
#include "core/env/env_removal.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

namespace bundra::cli {

CliResult cli_env_uninstall(env::LocalDirectoryEnvironment env, const EnvUninstall& args) {
    const std::string& iri = args.iri.as_str();
    // Logged before the removal is tried, so the line also appears when the removal fails.
    platform::log::log_progress(log_targets::env_uninstall, "Uninstalling", fmt::format("`{}`", iri));
    // The version is passed on as typed, without being parsed here.
    auto removed = args.version ? env::remove_project_from_env(env, iri, *args.version)
                                : env::remove_iri_from_env(env, iri);
    if (!removed) return std::unexpected(platform::error_ptr(std::move(removed.error())));
    return {};
}

} // namespace bundra::cli
