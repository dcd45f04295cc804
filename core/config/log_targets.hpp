#pragma once

#include <string_view>

namespace bundra::config::log_targets {

// The targets of project and workspace discovery and of the workspace file.
inline constexpr std::string_view discover = "bundra_core::discover";
inline constexpr std::string_view workspace = "bundra_core::workspace";

} // namespace bundra::config::log_targets
