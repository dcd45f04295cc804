#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::cli {

// `<publisher>/<name>` as the package URL it stands for, or the reason the package-URL rules
// refuse it; nothing for a text that is no shorthand, which the caller reads otherwise.
std::expected<std::optional<std::string>, std::string> read_usage_shorthand(std::string_view text);

} // namespace bundra::cli
