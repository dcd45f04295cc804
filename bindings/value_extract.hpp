#pragma once

#include "pyapi/python_error.hpp"
#include "pyapi/ref.hpp"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::py {

// The shared conversions of Python arguments and dict items into C++ values. Each failure is the
// Python exception as a value, with the texts the package-manager functions promise.

// "'{type}' object is not an instance of '{expected}'", or "'None' is not an instance of '{}'".
pyapi::PythonError wrong_type_error(PyObject* object, std::string_view expected);

// The object's type name ("int", "dict", …).
std::string type_name_of(PyObject* object);

// Adds `note` to the exception's notes, as `add_note` does.
void add_note(const pyapi::PythonError& error, const std::string& note);

// A new `type` exception with `message` whose `__cause__` is `cause`.
pyapi::PythonError error_caused_by(PyObject* type, const std::string& message, pyapi::PythonError cause);

pyapi::PyResult<std::string> extract_text(PyObject* object);
pyapi::PyResult<std::optional<std::string>> extract_optional_text(PyObject* object);
pyapi::PyResult<bool> extract_bool(PyObject* object);
pyapi::PyResult<std::optional<bool>> extract_optional_bool(PyObject* object);
// Any sequence except `str`, item by item.
pyapi::PyResult<std::vector<std::string>> extract_text_list(PyObject* object);

// `mapping[key]` by item access; a missing key gives the mapping's own lookup error.
pyapi::PyResult<pyapi::Ref> get_item(PyObject* mapping, const char* key);

// Python values built from C++ ones; building fails only when the interpreter cannot allocate.
pyapi::PyResult<pyapi::Ref> text_to_python(std::string_view text);
pyapi::PyResult<pyapi::Ref> optional_text_to_python(const std::optional<std::string>& text);
pyapi::PyResult<pyapi::Ref> text_list_to_python(const std::vector<std::string>& texts);
pyapi::PyResult<pyapi::Ref> new_dict();
// Sets `dict[key] = value`, taking the value over.
pyapi::PyResult<void> set_item(PyObject* dict, std::string_view key, pyapi::PyResult<pyapi::Ref> value);
// Sets the keys in the order given (the order a caller iterating the dict sees); the first
// failure ends it.
using ItemMaker = std::function<pyapi::PyResult<pyapi::Ref>()>;
pyapi::PyResult<void> set_items(PyObject* dict, std::initializer_list<std::pair<std::string_view, ItemMaker>> items);

} // namespace bundra::py

namespace bundra::py {

// A list with one slot per item, filled in order; the first failed item ends it and everything
// built so far is released.
template <class Range, class Convert>
pyapi::PyResult<pyapi::Ref> build_python_list_of(const Range& items, Convert&& convert) {
    pyapi::Ref list = pyapi::Ref::steal(PyList_New(static_cast<Py_ssize_t>(std::size(items))));
    if (!list) return pyapi::fetch_error();
    Py_ssize_t slot = 0;
    for (const auto& item : items) {
        pyapi::PyResult<pyapi::Ref> value = convert(item);
        if (!value) return std::unexpected(std::move(value.error()));
        // PyList_SetItem takes the reference over.
        if (PyList_SetItem(list.get(), slot++, value->release()) != 0) return pyapi::fetch_error();
    }
    return list;
}

} // namespace bundra::py
