/*
 * Combines configurations layer by layer: each optional setting of the later layer is replaced,
 * appended or merged into the base by its own helper. An unset later value leaves the base as it
 * was. The helpers move out of `later`, which `merge_config` therefore takes by value.
 */
#include "modeler/common/config_merge.hpp"

namespace quarve::common {
namespace {

template <class T>
void replace_if_set(std::optional<T>& base, std::optional<T>& later) {
    if (later) base = std::move(later);
}

// Base patterns stay in front and duplicates are kept. A set but empty list adds nothing, so a
// later layer can't clear earlier excludes.
void append_excludes(std::optional<std::vector<std::string>>& base, std::optional<std::vector<std::string>>& later) {
    if (!later) return;
    if (!base) {
        base = std::move(later);
        return;
    }
    base->insert(base->end(), std::make_move_iterator(later->begin()), std::make_move_iterator(later->end()));
}

void merge_viz(std::optional<platform::toml::Table>& base, std::optional<platform::toml::Table>& later) {
    if (!later) return;
    if (!base)
        base = std::move(later);
    else
        merge_toml_tables(*base, *later);
}

void merge_lsp(std::optional<LspConfig>& base, std::optional<LspConfig>& later) {
    if (!later) return;
    if (!base)
        base = std::move(later);
    else
        replace_if_set(base->edit, later->edit);
}

} // namespace

void merge_config(QuarveConfig& base, QuarveConfig later) {
    replace_if_set(base.include, later.include);
    append_excludes(base.exclude, later.exclude);
    merge_viz(base.viz, later.viz);
    replace_if_set(base.std, later.std);
    replace_if_set(base.bundra_dir, later.bundra_dir);
    merge_lsp(base.lsp, later.lsp);
}

void merge_toml_tables(platform::toml::Table& base, const platform::toml::Table& later) {
    for (const auto& [key, value] : later.entries()) {
        platform::toml::Value* existing = base.find(key);
        auto* base_table = existing ? existing->get_if<platform::toml::Table>() : nullptr;
        const auto* later_table = value.get_if<platform::toml::Table>();
        // Recursion needs a table on both sides. Merging `a = {y = 3}` into `a = {x = 1, y = 2}`
        // gives `a = {x = 1, y = 3}`; a missing key or a mismatch of kinds takes the later value
        // whole.
        if (base_table && later_table)
            merge_toml_tables(*base_table, *later_table);
        else
            base.insert_or_assign(key, value);
    }
}

} // namespace quarve::common
