#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "core/config/config.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/lock/lock_request.hpp"
#include "core/operations/run_context.hpp"
#include "platform/error/error.hpp"

#include <expected>

namespace bundra::cli {

// Resolves the project `request` names afresh and writes `bundra-lock.toml` in its root. Returns
// the lock in canonical order. An old lockfile stays untouched when anything before the write
// fails. The lock of `lock`, and of `sync`, `add` and `remove` when they lock.
std::expected<lock::Lock, platform::ErrorPtr> write_project_lock(const operations::LockRequest& request,
                                                                 const operations::LockServices& services);

// `lock`: locks the current project; fails outside a project.
CliResult cli_lock_project_command(const command_args::Lock& lock, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
