/*
 * Keeps, for each interpreter, the eight exception classes handed over from Python and turns C++
 * failure messages into instances of them. `register_errors` checks the arguments and passes them
 * to `store_registered_exception_classes`, which fills the shared array once. The raisers for a
 * kind go through `raise_registered`, which picks the class by the kind's position and returns the
 * finished exception as a `PythonError` instead of leaving it set. Until a registration has been
 * stored, those raisers give a RuntimeError with a note.
 */
#include "bindings/registered_errors.hpp"

#include "bindings/log_targets.hpp"
#include "bindings/python_function.hpp"
#include "platform/log/logger.hpp"
#include "pyapi/exception_text.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/interpreter_kept.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

#include <mutex>
#include <vector>

namespace bundra::py {
namespace {

using pyapi::PythonError;
using pyapi::Ref;

constexpr const char* unregistered_note =
    "\n\nnote: bundra's exception classes have not been\nregistered with this extension module. Import the Python\n"
    "package that owns it before calling into the bindings.";

// The classes registered first in the interpreter. Kept for its life, so the references are
// deliberately never released; those of an interpreter that was finalized are let go of.
using RegisteredClasses = std::array<PyObject*, 8>;
pyapi::InterpreterKept<RegisteredClasses> registered_classes;

// The classes registered in this interpreter, or null.
const RegisteredClasses* registered_here() { return registered_classes.current(); }
// Joins the check for an earlier registration and the storing into one step, so that two
// registrations cannot both find nothing stored.
std::mutex registering;

PythonError with_lock(ErrorKind kind, const std::string& message) {
    return pyapi::made_with_lock([&] { return raise_registered(kind, message); });
}

// A parameter's slot equals the value of its `ErrorKind`, as both follow one order: `auth` is slot
// 4 and `ErrorKind::Auth` is 4. Reordering one without the other would raise the wrong class.
const pyapi::Signature register_signature{"_register_errors", error_kind_keywords, error_kind_keywords.size(), true};

PyObject* register_errors(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(register_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        // All eight are converted before anything is stored, so one bad argument leaves no partial
        // registration. Any class passes, since only `type` is checked; whether it makes
        // exceptions shows when `raise_registered` calls it.
        std::array<Ref, 8> classes;
        for (std::size_t slot = 0; slot < classes.size(); ++slot) {
            classes[slot] = Ref::borrow(arguments.convert(slot, [](PyObject* value) -> pyapi::PyResult<PyObject*> {
                if (!PyType_Check(value)) return std::unexpected(pyapi::wrong_type_error(value, "type"));
                return value;
            }));
        }
        store_registered_exception_classes(std::move(classes));
        return none();
    });
}

} // namespace

// These flags make CPython call the wrapper with its four parameters, so the two must change
// together. CPython also reads the text before `--` as the signature, which must begin with the
// function's name.
PyMethodDef register_errors_method = {
    "_register_errors",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&register_errors)),
    METH_FASTCALL | METH_KEYWORDS,
    "_register_errors(*, project, env, resolution, not_found, auth, index_protocol, solve, sync)\n--\n\n"
    "Hand this extension the exception classes it should raise.\n\nCalled by `_errors.py` when the package is "
    "imported.\n\nThe first registration wins. All subsequent ones are ignored, since\nthe calling module may be "
    "initialized multiple times (e.g. `importlib.reload`)",
};

void store_registered_exception_classes(std::array<Ref, 8> classes) {
    {
        // Held only for the check and the storing. The debug record below may run Python's
        // `logging`, which can hand the interpreter lock to another thread; if that thread then
        // waited here for the mutex, neither could go on.
        std::lock_guard<std::mutex> lock(registering);
        if (registered_here() == nullptr) {
            registered_classes.current_or_make([&] {
                RegisteredClasses kept{};
                for (std::size_t slot = 0; slot < classes.size(); ++slot)
                    kept[slot] = classes[slot].release();
                return kept;
            });
            return;
        }
    }
    // `classes` releases the references it still holds.
    platform::log::debug(log_targets::py_errors,
                         "bundra's exception classes are already registered; keeping the ones registered first");
}

PythonError raise_unregistered_error(const std::string& message) {
    return PythonError::make(PyExc_RuntimeError, message + unregistered_note);
}

PythonError raise_registered(ErrorKind kind, const std::string& message, PyObject* keywords) {
    const RegisteredClasses* cell = registered_here();
    if (cell == nullptr) return raise_unregistered_error(message);
    // A message names usages and URLs as written; what the caller may print shows no password.
    Ref text = pyapi::exception_text(message);
    if (!text) return PythonError::fetch();
    Ref args = Ref::steal(PyTuple_Pack(1, text.get()));
    if (!args) return PythonError::fetch();
    PyObject* cls = (*cell)[static_cast<std::size_t>(kind)];
    Ref instance =
        Ref::steal(PyObject_Call(cls, args.get(), keywords != nullptr && PyDict_Check(keywords) ? keywords : nullptr));
    // A class that cannot be built reports its own failure in place of the one being reported.
    if (!instance) return PythonError::fetch();
    // Registration lets any class through, so the result is tested here: a registered `str` would
    // build a plain string from the message, which ends as the TypeError below.
    int is_exception = PyObject_IsInstance(instance.get(), PyExc_BaseException);
    if (is_exception < 0) return PythonError::fetch();
    if (is_exception == 0) return PythonError::make(PyExc_TypeError, "exceptions must derive from BaseException");
    // Takes over the reference, hence `release`. The `fetch` after it takes the exception back
    // out, so that the caller decides when it is raised.
    PyErr_SetRaisedException(instance.release());
    return PythonError::fetch();
}

PythonError raise_project_error(const std::string& message, PyObject* keywords) {
    return raise_registered(ErrorKind::Project, message, keywords);
}
PythonError raise_env_error(const std::string& message, PyObject* keywords) {
    return raise_registered(ErrorKind::Env, message, keywords);
}
PythonError raise_solve_error(const std::string& message, PyObject* keywords) {
    return raise_registered(ErrorKind::Solve, message, keywords);
}

PythonError raise_resolution_error(const std::string& message) { return with_lock(ErrorKind::Resolution, message); }
PythonError raise_auth_error(const std::string& message) { return with_lock(ErrorKind::Auth, message); }
PythonError raise_index_protocol_error(const std::string& message) {
    return with_lock(ErrorKind::IndexProtocol, message);
}
PythonError raise_not_found_error(const std::string& message) { return with_lock(ErrorKind::NotFound, message); }
PythonError raise_project_error_with_lock(const std::string& message) { return with_lock(ErrorKind::Project, message); }

PythonError builtin_error_with_lock(PyObject* type, const std::string& message) {
    return pyapi::made_with_lock([&] { return PythonError::make(type, message); });
}

PythonError env_error_to_python(const platform::Error& error) {
    std::string text = platform::format_error_chain(error);
    return with_lock(ErrorKind::Env, text);
}

// Takes no lock, unlike `env_error_to_python`, so the caller must hold the interpreter lock.
PythonError runtime_error_from_chain(const platform::Error& error) {
    return PythonError::make(PyExc_RuntimeError, platform::format_error_chain(error));
}

} // namespace bundra::py
