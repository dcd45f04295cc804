#pragma once

#include "cli/commands/cli_result.hpp"
#include "core/operations/sync/run_sync.hpp"

namespace bundra::cli {

// A sync's report as a command's result: its failure becomes the error the run prints. What the
// sync did is not printed here; its log has told it as it went.
CliResult sync_cli_result(operations::SyncRunReport report);

} // namespace bundra::cli
