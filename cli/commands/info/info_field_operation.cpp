/*
 * Carries out one field operation on a project directory, chosen by the type the variant holds. A
 * read loads the one record that has the field and prints it; the edits are handed to the
 * functions that rewrite the file. Errors from either side are returned unchanged.
 */
#include "cli/commands/info/info_field_operation.hpp"

#include "cli/commands/info/info_field_edits.hpp"
#include "cli/commands/info/info_field_print.hpp"
#include "cli/commands/info/info_project_files.hpp"

namespace bundra::cli {

CliResult run_info_field_operation(const model::LocalSrcProject& project, FieldOperation operation, bool numbered) {
    // `operation` is a named parameter, so Op& binds to it as non-const and the add branch can
    // move the items out.
    return std::visit(
        [&]<class Op>(Op& op) -> CliResult {
            if constexpr (std::is_same_v<Op, FieldGet>) {
                if (is_meta_json_field(op.field)) {
                    auto meta = read_meta_json_for_info(project);
                    if (!meta) return std::unexpected(std::move(meta.error()));
                    print_meta_field_value(op.field, *meta, numbered);
                } else {
                    auto info = read_project_json_for_info(project);
                    if (!info) return std::unexpected(std::move(info.error()));
                    print_info_field_value(op.field, *info, numbered);
                }
                return {};
            } else if constexpr (std::is_same_v<Op, FieldSet>) {
                return cli_info_set(op.value, project);
            } else if constexpr (std::is_same_v<Op, FieldClear>) {
                return cli_info_clear(op.field, project);
            } else if constexpr (std::is_same_v<Op, FieldAdd>) {
                return cli_info_add(op.field, std::move(op.items), project);
            } else {
                // Reached by elimination: what is left must have `field` and `position`.
                return cli_info_remove(op.field, op.position, project);
            }
        },
        operation);
}

} // namespace bundra::cli
