#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "cli/tree/options/global_options.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"
#include "platform/iri/iri.hpp"

namespace bundra::cli {

// `add`: `iri` is the usage IRI (a path locator already turned into a `file://` IRI). The global
// options say where a project source is recorded (`--config-file`, `--no-config`).
CliResult cli_add_command(platform::iri::Iri iri, const command_args::Add& args, config::Config config,
                          const GlobalOptions& globals, operations::RunContext context, const operations::RunResources& resources);

// `experimental add`: exactly one of the locator's directory and archive path is present.
CliResult cli_experimental_add_command(const ExperimentalAdd& args, config::Config config, operations::RunContext context,
                                       const operations::RunResources& resources);

} // namespace bundra::cli
