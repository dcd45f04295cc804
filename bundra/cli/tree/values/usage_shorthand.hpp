#pragma once

#include "core/model/purl.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::cli {

// `<publisher>/<name>` (no `:`, exactly one `/`) as the package URL it stands for, checked by
// the package-URL rules; nothing for any other text, which the caller uses unchanged.
std::expected<std::optional<std::string>, model::PurlError> expand_usage_shorthand(std::string_view text);

} // namespace bundra::cli
