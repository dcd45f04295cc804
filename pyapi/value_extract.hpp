#pragma once

#include "platform/text/packed_texts.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/ref.hpp"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyapi {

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

// A text with a NUL would be cut short where it meets the operating system, so text arguments
// of the functions refuse one, as Python's `open` does: ValueError "embedded null byte".
pyapi::PyResult<void> refuse_embedded_nul(std::string_view text);
pyapi::PyResult<std::string> extract_argument_text(PyObject* object);
pyapi::PyResult<std::optional<std::string>> extract_optional_argument_text(PyObject* object);
pyapi::PyResult<std::vector<std::string>> extract_argument_text_list(PyObject* object);

// `mapping[key]` by item access; a missing key gives the mapping's own lookup error.
pyapi::PyResult<pyapi::Ref> get_item(PyObject* mapping, const char* key);

// Python values built from C++ ones; building fails only when the interpreter cannot allocate.
pyapi::PyResult<pyapi::Ref> text_to_python(std::string_view text);
pyapi::PyResult<pyapi::Ref> optional_text_to_python(const std::optional<std::string>& text);
pyapi::PyResult<pyapi::Ref> text_list_to_python(const std::vector<std::string>& texts);
pyapi::PyResult<pyapi::Ref> text_list_to_python(const platform::text::PackedTexts& texts);
pyapi::PyResult<pyapi::Ref> new_dict();
// Sets `dict[key] = value`, taking the value over.
pyapi::PyResult<void> set_item(PyObject* dict, std::string_view key, pyapi::PyResult<pyapi::Ref> value);
// Sets the keys in the order given (the order a caller iterating the dict sees); the first
// failure ends it.
using ItemMaker = std::function<pyapi::PyResult<pyapi::Ref>()>;
pyapi::PyResult<void> set_items(PyObject* dict, std::initializer_list<std::pair<std::string_view, ItemMaker>> items);
// A new dict of those items, in that order.
pyapi::PyResult<pyapi::Ref> make_dict(std::initializer_list<std::pair<std::string_view, ItemMaker>> items);

// The UTF-8 text of a `str` object, or of `str(object)`; "?" when it has none (the pending error
// is cleared: these texts only describe another failure).
std::string str_text(PyObject* object);

} // namespace pyapi

namespace pyapi {

// Any sequence except `str`, each item converted in order; the first failure ends it.
template <class T, class Convert>
pyapi::PyResult<std::vector<T>> extract_list(PyObject* object, Convert&& convert) {
    if (PyUnicode_Check(object))
        return std::unexpected(pyapi::PythonError::make(PyExc_TypeError, "Can't extract `str` to `Vec`"));
    if (!PySequence_Check(object)) return std::unexpected(wrong_type_error(object, "Sequence"));
    Py_ssize_t size = PySequence_Size(object);
    if (size < 0) return pyapi::fetch_error();
    std::vector<T> values;
    values.reserve(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
        pyapi::Ref item = pyapi::Ref::steal(PySequence_GetItem(object, i));
        if (!item) return pyapi::fetch_error();
        pyapi::PyResult<T> value = convert(item.get());
        if (!value) return std::unexpected(std::move(value.error()));
        values.push_back(std::move(*value));
    }
    return values;
}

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

} // namespace pyapi
