#pragma once

#include <string_view>

namespace quarve::tables::log_targets {

// The targets of the tables' compilers and renderers (the Python log bridge turns them into
// logger names) and of profiling.
inline constexpr std::string_view chain_column = "quarve_modeler_py::tables::chain_column";
inline constexpr std::string_view hierarchical_render = "quarve_modeler_py::tables::hierarchical_render";
inline constexpr std::string_view legacy_column_defs = "quarve_modeler_py::tables::legacy_column::defs";
inline constexpr std::string_view matrix_view = "quarve_modeler_py::tables::matrix_view";
inline constexpr std::string_view profiling = "quarve::profiling";
inline constexpr std::string_view requirement_exposure = "quarve_modeler_py::tables::requirement_exposure";
inline constexpr std::string_view table_view = "quarve_modeler_py::tables::table_view";
inline constexpr std::string_view view_lookup = "quarve_modeler_py::tables::view_lookup";

} // namespace quarve::tables::log_targets
