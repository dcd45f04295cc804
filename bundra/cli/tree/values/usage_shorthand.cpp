/*
 * Puts `pkg:bundra/` before a short `publisher/name` text and has the package-URL parser check the
 * result: `a/b` becomes `pkg:bundra/a/b`, while `a/b/c` gives an empty optional, not an error.
 */
#include "bundra/cli/tree/values/usage_shorthand.hpp"

#include <algorithm>

namespace bundra::cli {

std::expected<std::optional<std::string>, model::PurlError> expand_usage_shorthand(std::string_view text) {
    const bool short_form = text.find(':') == std::string_view::npos && std::ranges::count(text, '/') == 1;
    if (!short_form) return std::optional<std::string>();
    std::string purl = "pkg:bundra/" + std::string(text);
    if (auto parsed = model::parse_bundra_purl(purl); !parsed) return std::unexpected(std::move(parsed.error()));
    return std::optional<std::string>(std::move(purl));
}

} // namespace bundra::cli
