/*
 * Rebuilds the symbol index without the entries of one file, moving the kept ones into a new map
 * that then replaces the old.
 */
#include "core/operations/sources/prune_index_symbols.hpp"

#include "core/operations/log_targets.hpp"
#include "core/operations/sources/symbol_index_edit.hpp"
#include "platform/log/logger.hpp"

namespace bundra::operations {

void prune_obsolete_index_symbols(platform::json::OrderedMap<std::string>& index, std::string_view included_path) {
    const std::string included = path_components_key(included_path);
    platform::json::OrderedMap<std::string> kept;
    for (auto& [symbol, path] : index) {
        // Both sides go through the same key: `a//b.sysml` and `a/b.sysml` each become
        // `a/b.sysml/`.
        if (path_components_key(path) != included) {
            kept.insert_or_assign(std::move(symbol), std::move(path));
            continue;
        }
        // Only the kept branch moves from the entry, so both strings are still whole here.
        platform::log::debug(log_targets::include, "meta.index: removing obsolete symbol `{}` (file `{}`)", symbol,
                             path);
    }
    index = std::move(kept);
}

} // namespace bundra::operations
