#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "cli/tree/options/global_options.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"
#include "platform/iri/iri.hpp"

namespace bundra::cli {

// `remove` (`rm`): `iri` is the usage IRI (a path locator already turned into a `file://` IRI).
CliResult cli_remove_command(platform::iri::Iri iri, const command_args::Remove& args, operations::RunContext context,
                             config::Config config, const GlobalOptions& globals, const operations::RunResources& resources);

// `experimental remove` by publisher and name.
CliResult cli_remove_by_name_command(const ExperimentalRemove& args, operations::RunContext context, config::Config config,
                                     const operations::RunResources& resources);

} // namespace bundra::cli
