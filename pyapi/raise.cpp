#include "pyapi/raise.hpp"

#include "pyapi/python_error.hpp"

namespace pyapi {

void raise(PyObject* type, const std::string& message) {
    PythonError::make(type, message).raise();
}

PyObject* panic_exception_type() {
    // Created under the interpreter lock; kept for the life of the process.
    static PyObject* type = PyErr_NewExceptionWithDoc("quarve_native.PanicException",
                                                      "A bug inside the native library.", PyExc_BaseException, nullptr);
    return type;
}

} // namespace pyapi
