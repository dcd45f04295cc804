#pragma once

#include "core/operations/kpar_build_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::operations {

// The interpreter's built-in exception classes that the Python build raises.
enum class PythonExceptionClass { NotImplementedError, ValueError, RuntimeError, OSError };

// What the Python build raises: the class and the message (the error with its causes).
struct PythonBuildFailure {
    PythonExceptionClass exception;
    std::string message;
};

// Read failures are runtime errors, file-system and archive failures OS errors, and everything
// about the project's content value errors.
PythonExceptionClass python_exception_class(const KparBuildError& error);

// The archive build as Python asks for it: no project path is not supported yet; the
// compression name is "STORED" or "DEFLATED" (deflated when absent); the index is always rebuilt
// and path usages are only warned about. The binding installs its logging bridge first and
// raises the failure as given.
std::expected<void, PythonBuildFailure> build_kpar_for_python(const std::string& output_path,
                                                              const std::optional<std::string>& project_path,
                                                              const std::optional<std::string>& compression);

} // namespace bundra::operations
