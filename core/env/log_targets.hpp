#pragma once

#include <string_view>

namespace bundra::env::log_targets {

// The targets of the local environment: creating it, installing into it, its directories.
inline constexpr std::string_view env_command = "bundra_core::commands::env";
inline constexpr std::string_view install = "bundra_core::commands::env::install";
inline constexpr std::string_view local_directory = "bundra_core::env::local_directory";
inline constexpr std::string_view local_directory_utils = "bundra_core::env::local_directory::utils";
inline constexpr std::string_view utils = "bundra_core::env::utils";

} // namespace bundra::env::log_targets
