#include "pyapi/error.hpp"

#include "platform/url/redact.hpp"

namespace pyapi {

void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, platform::url::redact_userinfo_in_text(message).c_str());
    throw PythonErrorSet();
}

PyObject* panic_exception_type() {
    // Created under the interpreter lock; kept for the life of the process.
    static PyObject* type = PyErr_NewExceptionWithDoc("quarve_native.PanicException",
                                                      "A bug inside the native library.", PyExc_BaseException, nullptr);
    return type;
}

} // namespace pyapi
