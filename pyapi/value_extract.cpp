/*
 * Converts between Python objects and C++ values, handing conversion failures back as PyResult
 * errors instead of leaving them pending. The extract functions build on each other: the optional
 * ones settle None before calling the plain one, and the argument ones add the NUL check to
 * extract_text. In the other direction, texts, lists and dicts are built as owned references, with
 * set_item as the single step through which set_items and make_dict fill a dict. str_text and
 * type_name_of supply wording for error messages, so they clear their own errors.
 */
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

namespace pyapi {

using pyapi::PyResult;
using pyapi::PythonError;
using pyapi::Ref;

std::string str_text(PyObject* object) {
    // A null object skips the str() call and ends as "?", which lets type_name_of pass on a name
    // it failed to get.
    Ref text = object != nullptr ? Ref::steal(PyObject_Str(object)) : Ref();
    Py_ssize_t size = 0;
    const char* data = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (data == nullptr) {
        PyErr_Clear();
        return "?";
    }
    return std::string(data, static_cast<std::size_t>(size));
}

std::string type_name_of(PyObject* object) {
    Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
    if (!name) PyErr_Clear();
    return str_text(name.get());
}

PythonError wrong_type_error(PyObject* object, std::string_view expected) {
    // None is named by its value, other objects by their type: with "str" expected, None gives
    // "'None' is not an instance of 'str'" and 3 gives "'int' object is not an instance of 'str'".
    if (object == Py_None)
        return PythonError::make(PyExc_TypeError, fmt::format("'None' is not an instance of '{}'", expected));
    return PythonError::make(PyExc_TypeError,
                             fmt::format("'{}' object is not an instance of '{}'", type_name_of(object), expected));
}

void add_note(const PythonError& error, const std::string& note) {
    Ref text = pyapi::str(note);
    Ref result = Ref::steal(PyObject_CallMethod(error.exception().get(), "add_note", "O", text.get()));
    // A note that cannot be added must not replace the error being reported.
    if (!result) PyErr_Clear();
}

PythonError error_caused_by(PyObject* type, const std::string& message, PythonError cause) {
    PythonError error = PythonError::make(type, message);
    // PyException_SetCause steals the cause.
    PyException_SetCause(error.exception().get(), cause.exception().new_ref().release());
    return error;
}

PyResult<std::string> extract_text(PyObject* object) {
    if (!PyUnicode_Check(object)) return std::unexpected(wrong_type_error(object, "str"));
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    // A str can still fail here: one holding a lone surrogate has no UTF-8 form, and the encoding
    // error is returned.
    if (data == nullptr) return pyapi::fetch_error();
    return std::string(data, static_cast<std::size_t>(size));
}

PyResult<std::optional<std::string>> extract_optional_text(PyObject* object) {
    // None becomes an empty optional, which stays distinct from the empty string that "" gives.
    if (object == Py_None) return std::optional<std::string>();
    PyResult<std::string> text = extract_text(object);
    if (!text) return std::unexpected(std::move(text.error()));
    return std::optional<std::string>(std::move(*text));
}

PyResult<bool> extract_bool(PyObject* object) {
    // Truthiness is not consulted, so 1 and 0 are refused as 'int' objects. Past this check the
    // object is one of the two bool singletons, and comparing pointers is enough.
    if (!PyBool_Check(object)) return std::unexpected(wrong_type_error(object, "bool"));
    return object == Py_True;
}

PyResult<std::optional<bool>> extract_optional_bool(PyObject* object) {
    if (object == Py_None) return std::optional<bool>();
    PyResult<bool> value = extract_bool(object);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::optional<bool>(*value);
}

PyResult<std::vector<std::string>> extract_text_list(PyObject* object) {
    return extract_list<std::string>(object, extract_text);
}

PyResult<void> refuse_embedded_nul(std::string_view text) {
    if (text.find('\0') == std::string_view::npos) return {};
    return std::unexpected(PythonError::make(PyExc_ValueError, "embedded null byte"));
}

PyResult<std::string> extract_argument_text(PyObject* object) {
    PyResult<std::string> text = extract_text(object);
    if (!text) return text;
    // The NUL check has to follow the extraction, which keeps the full length and so any NUL
    // inside the text.
    if (auto refused = refuse_embedded_nul(*text); !refused) return std::unexpected(std::move(refused.error()));
    return text;
}

PyResult<std::optional<std::string>> extract_optional_argument_text(PyObject* object) {
    if (object == Py_None) return std::optional<std::string>();
    PyResult<std::string> text = extract_argument_text(object);
    if (!text) return std::unexpected(std::move(text.error()));
    return std::optional<std::string>(std::move(*text));
}

PyResult<std::vector<std::string>> extract_argument_text_list(PyObject* object) {
    // One item that is not a str or holds a NUL refuses the whole list.
    return extract_list<std::string>(object, extract_argument_text);
}

PyResult<Ref> get_item(PyObject* mapping, const char* key) {
    Ref value = Ref::steal(PyMapping_GetItemString(mapping, key));
    if (!value) return pyapi::fetch_error();
    return value;
}

PyResult<Ref> text_to_python(std::string_view text) {
    Ref value = Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    if (!value) return pyapi::fetch_error();
    return value;
}

PyResult<Ref> optional_text_to_python(const std::optional<std::string>& text) {
    // The result owns its reference, so None gets one added here for the caller's Ref to drop
    // later.
    if (!text) return Ref::borrow(Py_None);
    return text_to_python(*text);
}

PyResult<Ref> text_list_to_python(const std::vector<std::string>& texts) {
    return build_python_list_of(texts, [](std::string_view text) { return text_to_python(text); });
}

PyResult<Ref> text_list_to_python(const platform::text::PackedTexts& texts) {
    return build_python_list_of(texts, [](std::string_view text) { return text_to_python(text); });
}

PyResult<Ref> new_dict() {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return pyapi::fetch_error();
    return dict;
}

PyResult<void> set_item(PyObject* dict, std::string_view key, PyResult<Ref> value) {
    // The value arrives as a result so that a conversion can be passed in directly; if it failed,
    // its error is returned and the dict is left unchanged.
    if (!value) return std::unexpected(std::move(value.error()));
    PyResult<Ref> name = text_to_python(key);
    if (!name) return std::unexpected(std::move(name.error()));
    // PyDict_SetItem adds its own references, so both Refs still release theirs. A key already
    // present gets the new value but keeps its place in the order.
    if (PyDict_SetItem(dict, name->get(), value->get()) != 0) return pyapi::fetch_error();
    return {};
}

PyResult<void> set_items(PyObject* dict, std::initializer_list<std::pair<std::string_view, ItemMaker>> items) {
    // Each maker runs just before its item is set, so a failure keeps the later makers from
    // running, while the items set before it stay in `dict`.
    for (const auto& [key, make] : items)
        if (auto set = set_item(dict, key, make()); !set) return set;
    return {};
}

PyResult<Ref> make_dict(std::initializer_list<std::pair<std::string_view, ItemMaker>> items) {
    PyResult<Ref> dict = new_dict();
    if (!dict) return dict;
    // On failure the partly filled dict is released with its Ref, so the caller gets either every
    // item or an error.
    if (auto set = set_items(dict->get(), items); !set) return std::unexpected(std::move(set.error()));
    return dict;
}

} // namespace pyapi
