#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/subcommands/field_operation.hpp"
#include "core/project/local_src_project.hpp"

namespace bundra::cli {

// `info` with a field command on the current project (set values already checked by the run).
CliResult cli_info_local(const project::LocalSrcProject& project, FieldOperation operation, bool numbered);

} // namespace bundra::cli
