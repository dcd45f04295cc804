#include "pyapi/panic_exception.hpp"

#include "pyapi/interpreter_generation.hpp"

namespace pyapi {

PyObject* panic_exception_type() {
    // Created under the interpreter lock, once per interpreter; kept for its life.
    static PyObject* type = nullptr;
    static unsigned made_in = 0;
    if (type == nullptr || made_in != interpreter_generation()) {
        made_in = interpreter_generation();
        type = PyErr_NewExceptionWithDoc("quarve_native.PanicException", "A bug inside the native library.",
                                         PyExc_BaseException, nullptr);
    }
    return type;
}

} // namespace pyapi
