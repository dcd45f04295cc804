#pragma once

#include <string_view>

namespace bundra::lock::log_targets {

// The targets of the lockfile reader, its validation and the lock computation.
inline constexpr std::string_view lock = "bundra_core::lock";
inline constexpr std::string_view lock_command = "bundra_core::commands::lock";

} // namespace bundra::lock::log_targets
