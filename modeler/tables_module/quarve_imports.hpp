#pragma once

#include "pyapi/python_error.hpp"

#include <string>
#include <vector>

namespace quarve::tables_module {

// An attribute of a submodule of the modelling package: imports "_quarve.{module}" through the
// interpreter's import machinery on every call (the interpreter answers from `sys.modules` after
// the first), then reads the attribute.
pyapi::PyResult<pyapi::Ref> import_quarve_attribute(const char* module, const char* attribute);

// A new `_quarve.core.QualifiedName` of the segments, in order (none gives the empty name).
pyapi::PyResult<pyapi::Ref> new_qualified_name(const std::vector<std::string>& segments);

} // namespace quarve::tables_module
