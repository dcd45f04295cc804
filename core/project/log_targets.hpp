#pragma once

#include <string_view>

namespace bundra::project::log_targets {

// The target of remote archive downloads.
inline constexpr std::string_view remote_kpar_download = "bundra_core::project::remote_kpar_download";

} // namespace bundra::project::log_targets
