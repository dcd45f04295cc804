#include "pyapi/panic_exception.hpp"

#include "pyapi/interpreter_kept.hpp"

namespace pyapi {

PyObject* panic_exception_type() {
    // Created under the interpreter lock, once per interpreter; kept for its life.
    static InterpreterKept<PyObject*> type;
    if (PyObject** kept = type.current()) return *kept;
    PyObject* made = PyErr_NewExceptionWithDoc("quarve_native.PanicException", "A bug inside the native library.",
                                               PyExc_BaseException, nullptr);
    return made == nullptr ? nullptr : type.current_or_make([made] { return made; });
}

} // namespace pyapi
