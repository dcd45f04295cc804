/*
 * Words the error for an edit of a read-only project from the kind of operation alone.
 */
#include "cli/commands/info/info_operation_refusal.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::cli {

CliResult refuse_info_edit(const FieldOperation& operation, std::string_view what) {
    // FieldAdd with "kpar archives" gives "`add` cannot be used with kpar archives". FieldGet
    // lands in the last branch and throws, so callers must deal with reads before calling this.
    const std::string_view verb = std::visit(
        []<class Op>(const Op&) -> std::string_view {
            if constexpr (std::is_same_v<Op, FieldSet>)
                return "set";
            else if constexpr (std::is_same_v<Op, FieldClear>)
                return "clear";
            else if constexpr (std::is_same_v<Op, FieldAdd>)
                return "add";
            else if constexpr (std::is_same_v<Op, FieldRemove>)
                return "remove";
            else
                throw platform::InternalError("reading a field is never refused");
        },
        operation);
    return cli_failure(fmt::format("`{}` cannot be used with {}", verb, what));
}

} // namespace bundra::cli
