#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "core/config/config.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/locked_entry_observer.hpp"
#include "core/operations/run_context.hpp"
#include "core/operations/sync/sync_env_to_lock.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::cli {

// Resolves the project at `project_root` afresh and writes `bundra-lock.toml` there. Returns the
// lock in canonical order. An old lockfile stays untouched when anything before the write fails.
std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const operations::RunContext& context, const operations::RunResources& resources);

// The same with the provided projects and the identifiers the project is locked under given by
// the caller; `observer` hears of each project the lock appends as soon as its entry is known.
std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const operations::RunContext& context, const operations::RunResources& resources,
                 operations::ProvidedProjects provided, std::optional<std::vector<std::string>> workspace_iris,
                 lock::LockedEntryObserver* observer = nullptr);

// `lock`: locks the current project; fails outside a project.
CliResult cli_lock_project_command(const command_args::Lock& lock, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
