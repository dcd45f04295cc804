#pragma once

#include "bundra/cli/tree/options/resolution_options.hpp"
#include "bundra/commands/run_context.hpp"
#include "core/config/config.hpp"
#include "core/lock/lock.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <string>

namespace bundra::cli {

// Resolves the project at `project_root` afresh and writes `bundra-lock.toml` there. Returns the
// lock in canonical order. An old lockfile stays untouched when anything before the write fails.
std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const RunContext& context, const RunResources& resources);

} // namespace bundra::cli
