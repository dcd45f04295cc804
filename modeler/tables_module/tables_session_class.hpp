#pragma once

#include "pyapi/python_error.hpp"

namespace quarve::tables_module {

// The class `TablesSession`: constructed from Python as `TablesSession(stdlib_root=None)`.
pyapi::PyResult<pyapi::Borrowed> tables_session_type_object();

} // namespace quarve::tables_module
