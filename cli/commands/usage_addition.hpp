#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "core/config/config.hpp"
#include "core/model/project_usage.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// The switches `add` and `experimental add` share.
struct UsageAdditionSwitches {
    bool no_lock = false;
    bool no_sync = false;
    bool no_prune = false;
};

// Adds `usage` to the current project's `.project.json`, then (unless `no_lock`, and only when
// the file changed) locks and syncs. A failed lock or sync puts `.project.json` and the lockfile
// back byte for byte (no lockfile when there was none); the environment keeps what was done. With `note_stdlib`, a usage of a
// standard library (without `--include-std`) gets the note that sync leaves it to the tooling.
CliResult add_usage_and_relock(const model::InterchangeProjectUsageRaw& usage, bool note_stdlib,
                               UsageAdditionSwitches switches,
                               const ResolutionOptions& options, const config::Config& config, operations::RunContext context,
                               const operations::RunResources& resources);

} // namespace bundra::cli
