/*
 * Maps each way an archive build can fail to a Python exception class, by overload resolution on
 * the alternative the error holds; an alternative without an overload of its own lands in the
 * template.
 */
#include "bindings/kpar_build_error_class.hpp"

namespace bundra::py {
namespace {

using KparBuildFailure = operations::KparBuildError;

PyObject* kpar_failure_class(const KparBuildFailure::ProjectRead&) { return PyExc_RuntimeError; }
PyObject* kpar_failure_class(const KparBuildFailure::WorkspaceRead&) { return PyExc_RuntimeError; }
PyObject* kpar_failure_class(const KparBuildFailure::Io&) { return PyExc_OSError; }
PyObject* kpar_failure_class(const KparBuildFailure::Zip&) { return PyExc_OSError; }
PyObject* kpar_failure_class(const KparBuildFailure::LibraryMissing&) { return PyExc_RuntimeError; }
template <class V>
PyObject* kpar_failure_class(const V&) {
    // A new failure kind also ends here as ValueError until it gets an overload.
    return PyExc_ValueError;
}

} // namespace

// The returned class is a borrowed reference to an interpreter built-in.
PyObject* kpar_build_error_class(const operations::KparBuildError& error) {
    return std::visit([](const auto& kind) { return kpar_failure_class(kind); }, error.variant());
}

} // namespace bundra::py
