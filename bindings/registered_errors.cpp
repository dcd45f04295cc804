#include "bindings/registered_errors.hpp"

#include "bindings/value_extract.hpp"
#include "platform/log/logger.hpp"
#include "pyapi/error.hpp"
#include "pyapi/guard.hpp"

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace bundra::py {
namespace {

using pyapi::PythonError;
using pyapi::Ref;

constexpr const char* unregistered_note =
    "\n\nnote: bundra's exception classes have not been\nregistered with this extension module. Import the Python\n"
    "package that owns it before calling into the bindings.";

// Set once and never cleared; the classes are kept for the life of the process, so the
// references are deliberately never released.
std::atomic<std::array<PyObject*, 8>*> registered_classes{nullptr};
std::mutex registering;

PythonError with_lock(ErrorKind kind, const std::string& message) {
    pyapi::AcquireGil gil;
    return raise_registered(kind, message);
}

std::string quoted_names(const std::vector<const char*>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
        text += fmt::format("'{}'", names[i]);
    }
    return text;
}

// Binds the keyword-only parameters with the binding layer's texts.
pyapi::PyResult<std::array<PyObject*, 8>> bind_register_arguments(PyObject* args, PyObject* kwargs) {
    constexpr const char* function = "_register_errors()";
    Py_ssize_t positional = args != nullptr ? PyTuple_Size(args) : 0;
    if (positional > 0) {
        return std::unexpected(
            PythonError::make(PyExc_TypeError, fmt::format("{} takes 0 positional arguments but {} {} given", function,
                                                           positional, positional == 1 ? "was" : "were")));
    }
    std::array<PyObject*, 8> values{};
    if (kwargs != nullptr) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t position = 0;
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            auto name = extract_text(key);
            if (!name) return std::unexpected(std::move(name.error()));
            std::size_t slot = 0;
            while (slot < values.size() && *name != error_kind_keywords[slot])
                ++slot;
            if (slot == values.size()) {
                return std::unexpected(PythonError::make(
                    PyExc_TypeError, fmt::format("{} got an unexpected keyword argument '{}'", function, *name)));
            }
            values[slot] = value;
        }
    }
    std::vector<const char*> missing;
    for (std::size_t slot = 0; slot < values.size(); ++slot)
        if (values[slot] == nullptr) missing.push_back(error_kind_keywords[slot]);
    if (!missing.empty()) {
        return std::unexpected(PythonError::make(
            PyExc_TypeError, fmt::format("{} missing {} required keyword {}: {}", function, missing.size(),
                                         missing.size() == 1 ? "argument" : "arguments", quoted_names(missing))));
    }
    return values;
}

PyObject* register_errors(PyObject* /*module*/, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&]() -> PyObject* {
        std::array<PyObject*, 8> values = pyapi::value_or_raise(bind_register_arguments(args, kwargs));
        std::array<Ref, 8> classes;
        for (std::size_t slot = 0; slot < values.size(); ++slot) {
            if (!PyType_Check(values[slot])) {
                PythonError error = wrong_type_error(values[slot], "type");
                add_note(error, fmt::format("while processing '{}'", error_kind_keywords[slot]));
                std::move(error).raise();
            }
            classes[slot] = Ref::borrow(values[slot]);
        }
        store_registered_exception_classes(std::move(classes));
        return Ref::borrow(Py_None).release();
    });
}

} // namespace

PyMethodDef register_errors_method = {
    "_register_errors",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&register_errors)),
    METH_VARARGS | METH_KEYWORDS,
    "_register_errors($module, *, project, env, resolution, not_found, auth, index_protocol, solve, sync)\n--\n\n"
    "Hand this extension the exception classes it should raise.\n\nCalled by `_errors.py` when the package is "
    "imported.\n\nThe first registration wins. All subsequent ones are ignored, since\nthe calling module may be "
    "initialized multiple times (e.g. `importlib.reload`)",
};

void store_registered_exception_classes(std::array<Ref, 8> classes) {
    {
        std::lock_guard<std::mutex> lock(registering);
        if (registered_classes.load(std::memory_order_acquire) == nullptr) {
            auto* cell = new std::array<PyObject*, 8>();
            for (std::size_t slot = 0; slot < classes.size(); ++slot)
                (*cell)[slot] = classes[slot].release();
            registered_classes.store(cell, std::memory_order_release);
            return;
        }
    }
    // `classes` releases the references it still holds.
    platform::log::debug("bundra_py::py_errors",
                         "bundra's exception classes are already registered; keeping the ones registered first");
}

PythonError raise_unregistered_error(const std::string& message) {
    return PythonError::make(PyExc_RuntimeError, message + unregistered_note);
}

PythonError raise_registered(ErrorKind kind, const std::string& message, PyObject* keywords) {
    const std::array<PyObject*, 8>* cell = registered_classes.load(std::memory_order_acquire);
    if (cell == nullptr) return raise_unregistered_error(message);
    Ref text = Ref::steal(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
    if (!text) return PythonError::fetch();
    Ref args = Ref::steal(PyTuple_Pack(1, text.get()));
    if (!args) return PythonError::fetch();
    PyObject* cls = (*cell)[static_cast<std::size_t>(kind)];
    Ref instance =
        Ref::steal(PyObject_Call(cls, args.get(), keywords != nullptr && PyDict_Check(keywords) ? keywords : nullptr));
    // A class that cannot be built reports its own failure in place of the one being reported.
    if (!instance) return PythonError::fetch();
    int is_exception = PyObject_IsInstance(instance.get(), PyExc_BaseException);
    if (is_exception < 0) return PythonError::fetch();
    if (is_exception == 0) return PythonError::make(PyExc_TypeError, "exceptions must derive from BaseException");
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

PythonError env_error_to_python(const platform::Error& error) {
    std::string text = platform::format_error_chain(error);
    return with_lock(ErrorKind::Env, text);
}

PythonError runtime_error_from_chain(const platform::Error& error) {
    return PythonError::make(PyExc_RuntimeError, platform::format_error_chain(error));
}

} // namespace bundra::py
