#pragma once

#include <string_view>

namespace bundra::py::log_targets {

// The targets of the `_bundra_core` functions.
inline constexpr std::string_view py_errors = "bundra_py::py_errors";
inline constexpr std::string_view root = "bundra_py";
inline constexpr std::string_view versions = "bundra_core::commands::versions";

} // namespace bundra::py::log_targets
