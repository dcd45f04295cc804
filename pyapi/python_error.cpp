/*
 * Moves a Python exception between the interpreter's pending slot and a PythonError value. fetch()
 * empties the slot, and make() sets a new exception only to fetch it straight back, so nothing
 * stays pending while the value is carried. restore() fills the slot again, and raise() adds the
 * C++ throw that unwinds to the call guard.
 */
#include "pyapi/python_error.hpp"

#include "pyapi/exception_text.hpp"

namespace pyapi {

PythonError PythonError::fetch() {
    Ref exception = Ref::steal(PyErr_GetRaisedException());
    if (!exception) {
        PyErr_SetString(PyExc_RuntimeError, "a Python call failed but no exception was set");
        exception = Ref::steal(PyErr_GetRaisedException());
    }
    return PythonError(std::move(exception));
}

PythonError PythonError::make(PyObject* type, const std::string& message) {
    if (Ref text = exception_text(message)) PyErr_SetObject(type, text.get());
    return fetch();
}

bool PythonError::is_instance_of(PyObject* exception_type) const {
    return PyErr_GivenExceptionMatches(exception_.get(), exception_type) != 0;
}

std::string PythonError::message() const {
    Ref text = Ref::steal(PyObject_Str(exception_.get()));
    Py_ssize_t size = 0;
    const char* data = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (data == nullptr) {
        PyErr_Clear();
        return "<exception text unavailable>";
    }
    // The bytes belong to `text`, so they are copied before it is released; the explicit size
    // keeps embedded NULs.
    return std::string(data, static_cast<std::size_t>(size));
}

void PythonError::restore() && {
    if (!exception_) {
        PyErr_SetString(PyExc_RuntimeError, "the call was abandoned as the interpreter ended");
        return;
    }
    PyErr_SetRaisedException(exception_.release());
}

void PythonError::raise() && {
    std::move(*this).restore();
    throw PythonErrorSet();
}

void raise(PyObject* type, const std::string& message) { PythonError::make(type, message).raise(); }

} // namespace pyapi
