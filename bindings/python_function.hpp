#pragma once

#include "pyapi/argument_binding.hpp"
#include "pyapi/call_interruption.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

namespace bundra::py {

// The entry wrapper of a function called with the vector convention.
using FastFunction = PyObject* (*)(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// A method description for the vector convention with keyword names.
inline PyMethodDef fast_method(const char* name, FastFunction function, const char* doc) {
    return PyMethodDef{name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
                       METH_FASTCALL | METH_KEYWORDS, doc};
}

// The bound arguments of one call, converted one parameter at a time in parameter order. A
// failed conversion raises its own exception with the note naming the parameter.
class CallArguments {
public:
    CallArguments(const pyapi::Signature& signature, pyapi::BoundArguments values)
        : signature_(signature), values_(std::move(values)) {}

    // The borrowed value of a parameter; None for an omitted optional one.
    PyObject* raw(std::size_t slot) const { return values_[slot] != nullptr ? values_[slot] : Py_None; }

    template <class Convert>
    auto convert(std::size_t slot, Convert&& conversion) const {
        auto value = conversion(raw(slot));
        if (!value) {
            pyapi::add_note(value.error(), fmt::format("while processing '{}'", signature_.parameters[slot]));
            std::move(value.error()).raise();
        }
        return std::move(*value);
    }

    std::string text(std::size_t slot) const { return convert(slot, pyapi::extract_argument_text); }
    std::optional<std::string> optional_text(std::size_t slot) const {
        return convert(slot, pyapi::extract_optional_argument_text);
    }
    bool flag(std::size_t slot) const { return convert(slot, pyapi::extract_bool); }

private:
    const pyapi::Signature& signature_;
    pyapi::BoundArguments values_;
};

// Runs one Python function: binds its arguments, runs `body` (which returns the result as an
// owned reference and raises by throwing), and never lets a C++ exception reach the interpreter.
// Ctrl-C stops the work and raises KeyboardInterrupt (`pyapi::CallInterruption`).
template <class Body>
PyObject* run_python_function(const pyapi::Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames, Body&& body) {
    return pyapi::interruptible(pyapi::CallInterruption::Sigint::Raised, [&]() -> PyObject* {
        CallArguments arguments(signature,
                                pyapi::value_or_raise(pyapi::bind_arguments(signature, args, nargs, kwnames)));
        pyapi::Ref result = body(arguments);
        return result.release();
    });
}

inline pyapi::Ref none() { return pyapi::Ref::borrow(Py_None); }

} // namespace bundra::py
