#pragma once

#include <string_view>

namespace bundra::resolve::log_targets {

// The targets of the usage resolvers and of the project-info lookup.
inline constexpr std::string_view combined = "bundra_core::resolve::combined";
inline constexpr std::string_view info = "bundra_core::commands::info";
inline constexpr std::string_view priority = "bundra_core::resolve::priority";
inline constexpr std::string_view remote = "bundra_core::resolve::remote";

} // namespace bundra::resolve::log_targets
