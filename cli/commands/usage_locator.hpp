#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "cli/tree/options/global_options.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `add` and `remove` of the usage their locator names: its `--iri`, or the `file://` IRI of its
// path, handed to the command bodies (`add_command`, `remove_command`).
CliResult cli_add_at_locator(const command_args::Add& add, const config::Config& config, const GlobalOptions& globals,
                             const operations::RunContext& context, const operations::RunResources& resources);
CliResult cli_remove_at_locator(const command_args::Remove& remove, const config::Config& config,
                                const GlobalOptions& globals, const operations::RunContext& context,
                                const operations::RunResources& resources);

} // namespace bundra::cli
