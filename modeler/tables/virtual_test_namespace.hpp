#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "pyapi/python_error.hpp"

#include <optional>
#include <string_view>

namespace quarve::tables {

// The declared name of the package that session-built models carry for trial edits.
inline constexpr std::string_view virtual_test_namespace_name = "__quarve_virtual_test_namespace_";

// The module `_quarve` (from `sys.modules` after the first import).
pyapi::PyResult<pyapi::Ref> import_quarve_module();

// The first package whose declared name is exactly the fixed name; packages whose name cannot be
// read are passed over.
pyapi::PyResult<std::optional<bridge::Namespace>> find_virtual_test_namespace(bridge::ModelRef model);

} // namespace quarve::tables
