#pragma once

#include <string_view>

namespace bundra::index::log_targets {

// The targets of index discovery and of the index environment.
inline constexpr std::string_view discovery = "bundra_core::env::discovery";
inline constexpr std::string_view index_env = "bundra_core::env::index";

} // namespace bundra::index::log_targets
