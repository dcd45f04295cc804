#pragma once

#include "bundra/commands/cli_result.hpp"
#include "bundra/commands/run_context.hpp"

#include <string>

namespace bundra::cli {

// Warns when a new project at `target` would sit inside an existing project or workspace. A
// relative target is judged by what the run discovered from the working directory; any other
// target by a fresh walk up from it. Only a failed walk is an error.
CliResult warn_if_inside_project_or_workspace(const std::string& target, const RunContext& context);

} // namespace bundra::cli
