/*
 * Sorts the arguments of a vector call into one slot per parameter. Positional values fill the
 * slots from the left, keyword values go to the slot whose name matches, and the first `required`
 * slots are then checked for gaps. The first stage to fail ends the binding, and its Python error
 * is returned as a value, worded by the helpers here.
 */
#include "pyapi/argument_binding.hpp"

#include <fmt/format.h>

#include <string>

namespace pyapi {
namespace {

PythonError type_error(const std::string& message) { return PythonError::make(PyExc_TypeError, message); }

// 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
std::string quoted_names(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
        text += fmt::format("'{}'", names[i]);
    }
    return text;
}

PythonError too_many_positional(const Signature& signature, Py_ssize_t given) {
    const std::size_t accepted = signature.keyword_only ? 0 : signature.parameters.size();
    const char* verb = given == 1 ? "was" : "were";
    // With 1 required of 3 parameters and 4 values given: "f() takes from 1 to 3 positional
    // arguments but 4 were given".
    if (!signature.keyword_only && signature.required < accepted) {
        return type_error(fmt::format("{}() takes from {} to {} positional arguments but {} {} given", signature.name,
                                      signature.required, accepted, given, verb));
    }
    return type_error(
        fmt::format("{}() takes {} positional arguments but {} {} given", signature.name, accepted, given, verb));
}

// The parameter a keyword names, or the parameter count when it names none.
PyResult<std::size_t> keyword_slot(const Signature& signature, PyObject* keyword) {
    for (std::size_t slot = 0; slot < signature.parameters.size(); ++slot) {
        if (PyUnicode_CompareWithASCIIString(keyword, signature.parameters[slot]) == 0) return slot;
    }
    // A pending exception is passed on as the error, not mistaken for an unknown name.
    if (PyErr_Occurred() != nullptr) return fetch_error();
    return signature.parameters.size();
}

std::string keyword_text(PyObject* keyword) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(keyword, &size);
    if (data == nullptr) {
        // A name with a lone surrogate has no UTF-8 form; that exception is dropped so the caller
        // can report its TypeError instead.
        PyErr_Clear();
        return "?";
    }
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace

PyResult<BoundArguments> bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
    const std::size_t positional_limit = signature.keyword_only ? 0 : signature.parameters.size();
    if (nargs < 0 || static_cast<std::size_t>(nargs) > positional_limit)
        return std::unexpected(too_many_positional(signature, nargs));
    // The slots hold the caller's pointers without a new reference, so they last only as long as
    // the arguments do.
    BoundArguments bound(signature.parameters.size(), nullptr);
    for (Py_ssize_t i = 0; i < nargs; ++i)
        bound[static_cast<std::size_t>(i)] = args[i];

    const Py_ssize_t keywords = kwnames != nullptr ? PyTuple_Size(kwnames) : 0;
    for (Py_ssize_t i = 0; i < keywords; ++i) {
        PyObject* keyword = PyTuple_GetItem(kwnames, i);
        if (keyword == nullptr) return fetch_error();
        PyResult<std::size_t> slot = keyword_slot(signature, keyword);
        if (!slot) return std::unexpected(std::move(slot.error()));
        if (*slot == signature.parameters.size()) {
            return std::unexpected(type_error(fmt::format("{}() got an unexpected keyword argument '{}'",
                                                          signature.name, keyword_text(keyword))));
        }
        // A filled slot came from a positional value or an earlier keyword, as in f(1, a=2) where
        // `a` is the first parameter.
        if (bound[*slot] != nullptr) {
            return std::unexpected(type_error(fmt::format("{}() got multiple values for argument '{}'",
                                                          signature.name, signature.parameters[*slot])));
        }
        // Keyword values follow the positional ones in `args`. For parameters a, b, c and the call
        // f(1, c=3), nargs is 1, so slot 2 takes args[1] and slot 1 stays null.
        bound[*slot] = args[nargs + i];
    }

    std::vector<std::string_view> missing;
    // Gaps past `required` are not errors: they stay null for the caller to treat as None.
    for (std::size_t slot = 0; slot < signature.required; ++slot)
        if (bound[slot] == nullptr) missing.push_back(signature.parameters[slot]);
    if (!missing.empty()) {
        return std::unexpected(type_error(fmt::format(
            "{}() missing {} required {} {}: {}", signature.name, missing.size(),
            signature.keyword_only ? "keyword" : "positional", missing.size() == 1 ? "argument" : "arguments",
            quoted_names(missing))));
    }
    return bound;
}

} // namespace pyapi
