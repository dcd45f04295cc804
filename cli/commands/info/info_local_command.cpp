/*
 * Hands a field command on the current project straight to run_info_field_operation, with no check
 * of its own.
 */
#include "cli/commands/info/info_field_operation.hpp"
#include "cli/commands/info/info_local_command.hpp"

namespace bundra::cli {

CliResult cli_info_local(const project::LocalSrcProject& project, FieldOperation operation, bool numbered) {
    return run_info_field_operation(project, std::move(operation), numbered);
}

} // namespace bundra::cli
