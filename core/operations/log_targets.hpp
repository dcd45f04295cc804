#pragma once

#include "core/operations/auth/log_targets.hpp"

#include <string_view>

namespace bundra::operations::log_targets {

// The targets of the operations; publishing shares `publish` of core/operations/auth.
inline constexpr std::string_view add = "bundra_core::commands::add";
inline constexpr std::string_view build = "bundra_core::commands::build";
// The command line's target of `remove`: the lock update of a removal logs under it too.
inline constexpr std::string_view bundra_remove = "bundra::commands::remove";
inline constexpr std::string_view exclude = "bundra_core::commands::exclude";
inline constexpr std::string_view include = "bundra_core::commands::include";
inline constexpr std::string_view index_add = "bundra_core::commands::index::add";
inline constexpr std::string_view index_init = "bundra_core::commands::index::init";
inline constexpr std::string_view index_remove = "bundra_core::commands::index::remove";
inline constexpr std::string_view index_yank = "bundra_core::commands::index::yank";
inline constexpr std::string_view init = "bundra_core::commands::init";
inline constexpr std::string_view remove = "bundra_core::commands::remove";
inline constexpr std::string_view sync = "bundra_core::commands::sync";

} // namespace bundra::operations::log_targets
