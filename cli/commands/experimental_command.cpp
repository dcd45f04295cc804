/*
 * Dispatches the experimental commands to the add and the removal by name.
 */
#include "cli/commands/experimental_command.hpp"

#include "cli/commands/add_command.hpp"
#include "cli/commands/remove_command.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::cli {

CliResult cli_experimental_command(command_args::Experimental& command, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources) {
    if (auto* add = std::get_if<ExperimentalAdd>(&command.command)) {
        // Equal presence means both or neither. That is thrown as an internal error instead of
        // being returned like the failures of the commands themselves.
        if (add->locator.dir.has_value() == add->locator.kpar_path.has_value())
            throw platform::InternalError(
                "internal error: `experimental add` needs exactly one of `dir` and `kpar_path`");
        return cli_experimental_add_command(*add, config, context, resources);
    }
    // Anything but an add is taken to be a removal; std::get throws if the variant holds another
    // alternative.
    return cli_remove_by_name_command(std::get<ExperimentalRemove>(command.command), context, config, resources);
}

} // namespace bundra::cli
