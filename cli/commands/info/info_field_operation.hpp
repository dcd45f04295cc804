#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/subcommands/field_operation.hpp"
#include "core/model/local_src_project_files.hpp"

namespace bundra::cli {

// Runs one field operation on a project directory: a `Get` prints the field (numbered when
// asked), an edit changes the file the field belongs to.
CliResult run_info_field_operation(const model::LocalSrcProject& project, FieldOperation operation, bool numbered);

} // namespace bundra::cli
