#include "cli/tree/values/usage_shorthand.hpp"

#include "core/model/usage_constraint_edit.hpp"

namespace bundra::cli {

std::expected<std::optional<std::string>, std::string> read_usage_shorthand(std::string_view text) {
    auto expanded = model::expand_usage_shorthand(text);
    if (!expanded) return std::unexpected(expanded.error()->message());
    // Any other text comes back unchanged; an expansion always gains the `pkg:bundra/` prefix.
    if (*expanded == text) return std::optional<std::string>();
    return std::optional<std::string>(std::move(*expanded));
}

} // namespace bundra::cli
