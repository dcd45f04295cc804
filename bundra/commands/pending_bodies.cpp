// Command bodies that other branches build. Each stub fails the run as an internal error and
// never reports success; delete a stub when its real body lands.
#include "bundra/commands/add_command.hpp"
#include "bundra/commands/clone_command.hpp"
#include "bundra/commands/env_commands.hpp"
#include "bundra/commands/info_commands.hpp"
#include "bundra/commands/info_local_command.hpp"

#include <string_view>

namespace bundra::cli {
namespace {

CliResult not_available(std::string_view command) {
    return cli_failure("internal error: `" + std::string(command) + "` is not available yet");
}

} // namespace

// env_commands.hpp
CliResult cli_env_install(const EnvInstall&, const config::Config&, RunContext, const RunResources&) {
    return not_available("env install");
}

CliResult cli_env_install_path(const EnvInstall&, const config::Config&, RunContext, const RunResources&) {
    return not_available("env install --path");
}

// clone_command.hpp
CliResult cli_clone_command(const commands::Clone&, RunContext, const config::Config&, const RunResources&) {
    return not_available("clone");
}

} // namespace bundra::cli
