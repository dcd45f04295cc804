/*
 * Runs one index subcommand: the root is settled first, the visit then picks the operation by the
 * type held, and index_result turns its error into the shared error pointer.
 */
#include "cli/commands/index_command.hpp"

#include "core/operations/index/index_add.hpp"
#include "core/operations/index/index_init.hpp"
#include "core/operations/index/index_remove.hpp"
#include "core/operations/index/index_yank.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::cli {
namespace {

template <class E>
CliResult index_result(std::expected<void, E> result) {
    if (!result) return std::unexpected(platform::error_ptr(std::move(result.error())));
    return {};
}

// Gives the version when only that is set and nullopt when only `project` is. Both or neither
// throws, so a contradictory target never reaches index_remove.
std::optional<std::string> removed_version(const IndexRemoveTarget& target) {
    if (target.version && !target.project) return target.version;
    if (!target.version && target.project) return std::nullopt;
    throw platform::InternalError("internal error: entered unreachable code: `index remove` takes a version or "
                                  "`--project`, exactly one");
}

} // namespace

CliResult cli_index_command(const IndexCommand& command, const std::string& current_dir) {
    return std::visit(
        [&]<class C>(const C& index) -> CliResult {
            const std::string root = index.index_root ? index.index_root->string() : current_dir;
            // The final branch takes whatever type is not named above. A new subcommand without a
            // branch of its own would be treated as a remove, and fails to compile unless it has
            // `iri` and `target`.
            if constexpr (std::is_same_v<C, IndexInit>)
                return index_result(bundra::operations::index_init(root));
            else if constexpr (std::is_same_v<C, IndexAdd>)
                return index_result(bundra::operations::index_add(index.iri, index.kpar_path.string(), root));
            else if constexpr (std::is_same_v<C, IndexYank>)
                return index_result(bundra::operations::index_yank(index.iri, index.version, root));
            else
                return index_result(bundra::operations::index_remove(index.iri, removed_version(index.target), root));
        },
        command);
}

} // namespace bundra::cli
