#pragma once

#include "core/auth/log_targets.hpp"

#include <string_view>

namespace bundra::operations::log_targets {

// The targets of the whoami and publishing-credential operations; upload requests log under
// the credentials' target of core/auth.
inline constexpr std::string_view auth_command = "bundra_core::commands::auth";
inline constexpr std::string_view publish = "bundra_core::commands::publish";

} // namespace bundra::operations::log_targets
