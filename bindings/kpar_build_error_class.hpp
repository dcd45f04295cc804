#pragma once

#include "core/operations/build/kpar_build_error.hpp"
#include "pyapi/python.hpp"

namespace bundra::py {

// The built-in class a failed archive build raises: read failures are runtime errors, file-system
// and archive failures OS errors, and everything about the project's content value errors.
PyObject* kpar_build_error_class(const operations::KparBuildError& error);

} // namespace bundra::py
