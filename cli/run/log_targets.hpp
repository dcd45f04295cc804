#pragma once

#include "core/auth/log_targets.hpp"

#include <string_view>

namespace bundra::cli::log_targets {

// The targets of the command line's run; its top-level records use `root` of core/auth.
// The version solver library's (platform/pubgrub) records stay at Warn unless BUNDRA_LOG says
// otherwise, so `-v` shows our own debug records without its noise.
inline constexpr std::string_view solver_library = "platform::pubgrub";

} // namespace bundra::cli::log_targets
