#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "cli/tree/options/usage_change_flags.hpp"
#include "core/config/config.hpp"
#include "core/model/project_usage.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// What `add` and `experimental add` ask: `usage` added to the current project's `.project.json`,
// then (unless `flags.no_lock`, and only when the file changed) the project locked with
// `options` under `config` and synced as the flags say. With `note_stdlib`, a usage of a
// standard library (without `--include-std`) gets the note that sync leaves it to the tooling.
struct UsageAdditionRequest {
    const model::InterchangeProjectUsageRaw& usage;
    bool note_stdlib = false;
    UsageChangeFlags flags;
    const ResolutionOptions& options;
    const config::Config& config;
};

// Runs `request`. A failed lock or sync puts `.project.json` back byte for byte; a lockfile
// already written and the environment keep what was done.
CliResult add_usage_and_relock(const UsageAdditionRequest& request, operations::RunContext context,
                               const operations::RunResources& resources);

} // namespace bundra::cli
