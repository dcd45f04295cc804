#pragma once

#include <string_view>

namespace quarve::tables_module::log_targets {

// The target of the soundness gate of the tables module.
inline constexpr std::string_view soundness = "quarve_modeler_py::tables::soundness";

} // namespace quarve::tables_module::log_targets
