#pragma once

#include <string_view>

namespace bundra::solve::log_targets {

// The target of the version solver's candidate and choice records.
inline constexpr std::string_view pubgrub = "bundra_core::solve::pubgrub";

} // namespace bundra::solve::log_targets
