#pragma once

#include "core/operations/log_targets.hpp"

#include <string_view>

namespace bundra::cli::log_targets {

// The targets of the command bodies (families included); `remove` logs under
// `bundra_remove` of core/operations, which the lock update of a removal shares.
inline constexpr std::string_view add = "bundra::commands::add";
inline constexpr std::string_view auth = "bundra::commands::auth";
inline constexpr std::string_view build = "bundra::commands::build";
inline constexpr std::string_view clone = "bundra::commands::clone";
inline constexpr std::string_view config_local_fs = "bundra_core::config::local_fs";
inline constexpr std::string_view env = "bundra::commands::env";
inline constexpr std::string_view env_uninstall = "bundra_core::commands::env::uninstall";
inline constexpr std::string_view info = "bundra::commands::info";
inline constexpr std::string_view init = "bundra::commands::init";
// The note that sync leaves the standard libraries to the tooling.
inline constexpr std::string_view logger = "bundra::logger";
inline constexpr std::string_view publish = "bundra::commands::publish";
inline constexpr std::string_view sources = "bundra::commands::sources";

} // namespace bundra::cli::log_targets
