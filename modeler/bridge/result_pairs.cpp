/*
 * Splits a Python 2-tuple into two owned items, checking type and length before either item is
 * touched.
 */
#include "modeler/bridge/result_pairs.hpp"

#include <fmt/format.h>

namespace quarve::bridge {

pyapi::PyResult<std::pair<pyapi::Ref, pyapi::Ref>> pair_items(pyapi::Borrowed object) {
    // Instances of tuple subclasses pass this test too; a list of two items does not.
    if (!PyTuple_Check(object.get())) {
        return std::unexpected(
            CastError(object, pyapi::Ref::borrow(reinterpret_cast<PyObject*>(&PyTuple_Type))).to_python_error());
    }
    Py_ssize_t length = PyTuple_Size(object.get());
    if (length != 2) {
        return std::unexpected(pyapi::PythonError::make(
            PyExc_ValueError, fmt::format("expected tuple of length 2, but got tuple of length {}", length)));
    }
    // Items are referenced at once: converting the first may run Python code.
    pyapi::Ref first = pyapi::Ref::steal(PySequence_GetItem(object.get(), 0));
    // Fetching can still raise after the length check, since a tuple subclass may define its own
    // `__getitem__`.
    if (!first) return pyapi::fetch_error();
    pyapi::Ref second = pyapi::Ref::steal(PySequence_GetItem(object.get(), 1));
    if (!second) return pyapi::fetch_error();
    return std::pair{std::move(first), std::move(second)};
}

} // namespace quarve::bridge
