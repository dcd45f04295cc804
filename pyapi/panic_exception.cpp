#include "pyapi/panic_exception.hpp"

namespace pyapi {

PyObject* panic_exception_type() {
    // Created under the interpreter lock; kept for the life of the process.
    static PyObject* type = PyErr_NewExceptionWithDoc("quarve_native.PanicException",
                                                      "A bug inside the native library.", PyExc_BaseException, nullptr);
    return type;
}

} // namespace pyapi
