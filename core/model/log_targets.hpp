#pragma once

#include <string_view>

namespace bundra::model::log_targets {

// The target of the project records' conversions.
inline constexpr std::string_view model = "bundra_core::model";

} // namespace bundra::model::log_targets
