#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/subcommands/field_operation.hpp"

#include <string_view>

namespace bundra::cli {

// The refusal of an edit of a project that can only be read: "`set` cannot be used with {what}"
// (likewise `clear`, `add`, `remove`). A `Get` is no edit and is never refused.
CliResult refuse_info_edit(const FieldOperation& operation, std::string_view what);

} // namespace bundra::cli
