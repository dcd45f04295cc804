/*
 * Converts usages between Python dicts and JSON objects, in both directions. Coming from Python,
 * the outer dict passes a shape check, then value_from_python and object_from_python call each
 * other down through nested lists and dicts. Going back, value_to_python recurses in the same way,
 * through unknown_usage_to_python for nested objects. The first failure at any depth ends the
 * conversion and no partial result is returned.
 */
#include "bindings/json_values.hpp"

#include "bindings/usage_shape.hpp"
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

#include <cmath>

namespace bundra::py {
namespace {

using platform::json::Array;
using platform::json::Number;
using platform::json::Object;
using platform::json::Value;
using pyapi::PyResult;
using pyapi::PythonError;
using pyapi::Ref;

// Declared ahead because it and value_from_python call each other.
PyResult<Object> object_from_python(PyObject* dict);

// Integers must fit in 64 signed bits; Python's own `OverflowError` reports those that do not.
PyResult<Value> integer_from_python(PyObject* object) {
    long long value = PyLong_AsLongLong(object);
    // -1 is both a valid integer and the error marker, so only a pending exception tells them
    // apart.
    if (value == -1 && PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    // The sign picks the stored form: 5 is kept as unsigned, -5 as signed. The signed read sets
    // the upper limit, so 9223372036854775807 passes and one more overflows.
    if (value >= 0) return Value(static_cast<std::uint64_t>(value));
    return Value(static_cast<std::int64_t>(value));
}

// JSON has no NaN or infinities; writing them as `null` would change the usage silently.
PyResult<Value> float_from_python(PyObject* object) {
    double value = PyFloat_AsDouble(object);
    // The same double meaning as for integers: -1.0 may be a real value.
    if (value == -1.0 && PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    if (std::isfinite(value)) return Value(value);
    // Only NaN and the infinities get this far, so a value that is neither NaN nor positive must
    // be negative infinity.
    const char* written = std::isnan(value) ? "NaN" : value > 0 ? "inf" : "-inf";
    return std::unexpected(PythonError::make(PyExc_ValueError, fmt::format("`{}` is not valid JSON", written)));
}

PyResult<Value> value_from_python(PyObject* object) {
    if (object == Py_None) return Value(nullptr);
    // Must come before the integer test: Python's bool is a subclass of int, and True would
    // otherwise turn into the number 1.
    if (PyBool_Check(object)) return Value(object == Py_True);
    if (PyLong_Check(object)) return integer_from_python(object);
    if (PyFloat_Check(object)) return float_from_python(object);
    if (PyUnicode_Check(object)) {
        auto text = pyapi::extract_text(object);
        if (!text) return std::unexpected(std::move(text.error()));
        return Value(std::move(*text));
    }
    // Lists and their subclasses only; a tuple falls through to the TypeError at the end.
    if (PyList_Check(object)) {
        Array items;
        Py_ssize_t size = PyList_Size(object);
        items.reserve(static_cast<std::size_t>(size));
        for (Py_ssize_t i = 0; i < size; ++i) {
            // PyList_GetItem lends its reference, so there is nothing to release here.
            auto item = value_from_python(PyList_GetItem(object, i));
            if (!item) return std::unexpected(std::move(item.error()));
            items.push_back(std::move(*item));
        }
        return Value(std::move(items));
    }
    if (PyDict_Check(object)) {
        // Nested dicts skip the shape check, which applies to the outermost dict alone.
        auto nested = object_from_python(object);
        if (!nested) return std::unexpected(std::move(nested.error()));
        return Value(std::move(*nested));
    }
    return std::unexpected(
        PythonError::make(PyExc_TypeError, fmt::format("`{}` cannot appear in a usage: expected a value JSON can hold",
                                                       pyapi::str_text(reinterpret_cast<PyObject*>(Py_TYPE(object))))));
}

PyResult<Object> object_from_python(PyObject* dict) {
    Object object;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t position = 0;
    // PyDict_Next lends the key and value and keeps its place in `position`, which must start at 0
    // and not be changed in between.
    while (PyDict_Next(dict, &position, &key, &value)) {
        if (!PyUnicode_Check(key))
            return std::unexpected(
                PythonError::make(PyExc_TypeError, "a usage's keys must be strings, as JSON requires"));
        auto name = pyapi::extract_text(key);
        if (!name) return std::unexpected(std::move(name.error()));
        auto converted = value_from_python(value);
        if (!converted) return std::unexpected(std::move(converted.error()));
        // If two keys give the same text, the later value wins.
        object.insert_or_assign(std::move(*name), std::move(*converted));
    }
    return object;
}

PyResult<Ref> value_to_python(const Value& value);

// Takes over a new reference from the C API, or turns the pending exception into an error when the
// pointer is null.
PyResult<Ref> checked(PyObject* object) {
    if (object == nullptr) return pyapi::fetch_error();
    return Ref::steal(object);
}

PyResult<Ref> number_to_python(const Number& number) {
    // Unsigned numbers have their own path, so values above the signed 64-bit range, such as
    // 18446744073709551615, reach Python exactly.
    if (number.is_unsigned()) return checked(PyLong_FromUnsignedLongLong(number.as_unsigned()));
    if (number.is_signed()) return checked(PyLong_FromLongLong(number.as_signed()));
    return checked(PyFloat_FromDouble(number.as_float()));
}

PyResult<Ref> value_to_python(const Value& value) {
    switch (value.kind()) {
    // None, True and False are shared objects and not new references, hence borrow and not steal.
    case Value::Kind::Null: return Ref::borrow(Py_None);
    case Value::Kind::Bool: return Ref::borrow(value.as_bool() ? Py_True : Py_False);
    case Value::Kind::Number: return number_to_python(value.as_number());
    case Value::Kind::String: return pyapi::text_to_python(value.as_string());
    case Value::Kind::Array:
        return pyapi::build_python_list_of(value.as_array(), [](const Value& item) { return value_to_python(item); });
    case Value::Kind::Object: return unknown_usage_to_python(value.as_object());
    }
    return Ref::borrow(Py_None);
}

} // namespace

PyResult<Object> unknown_usage_from_python(PyObject* object) {
    // This has to come first, since the steps below treat the object as a dict.
    if (!PyDict_Check(object))
        return std::unexpected(
            PythonError::make(PyExc_TypeError, "a usage must be a dict, as `.project.json` requires"));
    // Runs before any value is converted, so a wrong shape is reported ahead of a value that JSON
    // cannot hold.
    if (auto shape = check_usage_shape(object); !shape) return std::unexpected(std::move(shape.error()));
    return object_from_python(object);
}

PyResult<Ref> unknown_usage_to_python(const Object& object) {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return pyapi::fetch_error();
    for (const auto& [key, value] : object) {
        auto converted = value_to_python(value);
        if (!converted) return std::unexpected(std::move(converted.error()));
        // The length is passed explicitly, so a key with an embedded null character is not cut
        // short.
        Ref name = Ref::steal(PyUnicode_FromStringAndSize(key.data(), static_cast<Py_ssize_t>(key.size())));
        // PyDict_SetItem takes its own references, so `name` and `converted` still release theirs.
        // A null name or a failed insert leaves an exception pending, which is fetched as the
        // error.
        if (!name || PyDict_SetItem(dict.get(), name.get(), converted->get()) != 0) return pyapi::fetch_error();
    }
    return dict;
}

} // namespace bundra::py
