#pragma once

#include <string_view>

namespace quarve::tables_module {

// The text of `workspace/quarve_modeler_workspace.py`, carried in the library (generated at
// build time from that file, the source of truth).
extern const std::string_view workspace_module_source;

} // namespace quarve::tables_module
