/*
 * Converts borrowed Python objects to native values and reports Python failures through the
 * returned result. Text and booleans are accepted by type, numbers by whatever the C API number
 * functions take, and ids by an instance check against `uuid.UUID`. Each conversion that calls
 * into Python must either pass on the pending exception or clear it, since a leftover one would
 * confuse the error checks of later calls. The interpreter lock has to be held throughout.
 */
#include "modeler/bridge/value_conversions.hpp"

#include "modeler/bridge/cast_error.hpp"
#include "modeler/bridge/object_text.hpp"
#include "pyapi/class_cell.hpp"

#include <fmt/format.h>

namespace quarve::bridge {
namespace {

pyapi::PythonError refused(pyapi::Borrowed object, PyObject* expected) {
    return CastError(object, pyapi::Ref::borrow(expected)).to_python_error();
}

// NumPy's scalar bool, recognised by its type's module and name so that NumPy need not be
// importable here.
bool is_numpy_bool(pyapi::Borrowed object) {
    pyapi::Ref type = pyapi::Ref::steal(PyObject_Type(object.get()));
    pyapi::Ref module = pyapi::Ref::steal(PyObject_GetAttrString(type.get(), "__module__"));
    pyapi::Ref name = pyapi::Ref::steal(PyObject_GetAttrString(type.get(), "__name__"));
    if (!module || !name) {
        // A failed lookup leaves an exception pending. The answer here is a plain no, so it is
        // dropped.
        PyErr_Clear();
        return false;
    }
    // `__module__` and `__name__` can be set to any object; when either is not text, the type is
    // simply not taken for NumPy's.
    auto module_text = to_text(module);
    auto name_text = to_text(name);
    if (!module_text || !name_text) return false;
    return *module_text == "numpy" && (*name_text == "bool_" || *name_text == "bool");
}

pyapi::PyResult<bool> numpy_bool(pyapi::Borrowed object) {
    pyapi::Ref type = pyapi::Ref::steal(PyObject_Type(object.get()));
    // Looked up on the type, so the method comes back unbound and the object is passed as its only
    // argument below.
    pyapi::Ref method = pyapi::Ref::steal(PyObject_GetAttrString(type.get(), "__bool__"));
    if (!method) {
        PyErr_Clear();
        return std::unexpected(
            pyapi::PythonError::make(PyExc_TypeError, fmt::format("type '{}' does not define a __bool__ conversion",
                                                                  type_qualified_name(type))));
    }
    pyapi::Ref result = pyapi::Ref::steal(PyObject_CallFunctionObjArgs(method.get(), object.get(), nullptr));
    if (!result) return pyapi::fetch_error();
    // Going back through `to_bool` refuses a `__bool__` result that is not itself a boolean.
    return to_bool(result);
}

pyapi::ClassCell& uuid_class() {
    // Built on the first call and shared by later ones, so nothing touches the class while the
    // library loads.
    static pyapi::ClassCell cell("uuid", "UUID");
    return cell;
}

} // namespace

pyapi::PyResult<std::string> to_text(pyapi::Borrowed object) {
    if (!PyUnicode_Check(object.get()))
        return std::unexpected(refused(object, reinterpret_cast<PyObject*>(&PyUnicode_Type)));
    Py_ssize_t size = 0;
    // The buffer belongs to the Python string, hence the copy. Passing the size keeps embedded NUL
    // characters.
    const char* data = PyUnicode_AsUTF8AndSize(object.get(), &size);
    if (data == nullptr) return pyapi::fetch_error();
    return std::string(data, static_cast<std::size_t>(size));
}

pyapi::PyResult<std::optional<std::string>> to_optional_text(pyapi::Borrowed object) {
    if (object.is_none()) return std::optional<std::string>();
    auto text = to_text(object);
    if (!text) return std::unexpected(std::move(text.error()));
    return std::optional<std::string>(std::move(*text));
}

pyapi::PyResult<bool> to_bool(pyapi::Borrowed object) {
    if (PyBool_Check(object.get())) return object.get() == Py_True;
    if (is_numpy_bool(object)) return numpy_bool(object);
    return std::unexpected(refused(object, reinterpret_cast<PyObject*>(&PyBool_Type)));
}

pyapi::PyResult<std::int64_t> to_int64(pyapi::Borrowed object) {
    long long value = PyLong_AsLongLong(object.get());
    // -1 is both a valid value and the error marker; only a pending exception tells them apart.
    // Python's `True` is an int and converts to 1.
    if (value == -1 && PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    return static_cast<std::int64_t>(value);
}

pyapi::PyResult<double> to_double(pyapi::Borrowed object) {
    double value = PyFloat_AsDouble(object.get());
    if (value == -1.0 && PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    return value;
}

pyapi::PyResult<ElementId> to_element_id(pyapi::Borrowed object) {
    auto cls = uuid_class().get();
    if (!cls) return std::unexpected(std::move(cls.error()));
    int is_uuid = PyObject_IsInstance(object.get(), cls->get());
    if (is_uuid < 0) return pyapi::fetch_error();
    if (is_uuid == 0)
        return std::unexpected(pyapi::PythonError::make(PyExc_TypeError, "Expected a `uuid.UUID` instance."));
    pyapi::Ref value = pyapi::Ref::steal(PyObject_GetAttrString(object.get(), "int"));
    if (!value) return pyapi::fetch_error();
    // `UUID.int` holds 128 bits. The mask variant keeps the low 64 without an overflow error.
    unsigned long long low = PyLong_AsUnsignedLongLongMask(value.get());
    if (low == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    pyapi::Ref shift = pyapi::Ref::steal(PyLong_FromLong(64));
    pyapi::Ref high_part = pyapi::Ref::steal(PyNumber_Rshift(value.get(), shift.get()));
    if (!high_part) return pyapi::fetch_error();
    // The strict variant raises OverflowError if the rest is negative or wider than 64 bits.
    unsigned long long high = PyLong_AsUnsignedLongLong(high_part.get());
    if (high == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    ElementId id;
    // Most significant byte first: `high` fills bytes 0 to 7 and `low` 8 to 15. An `int` of 1 sets
    // byte 15 to 1 and leaves the others 0.
    for (int i = 0; i < 8; ++i) {
        id.bytes[static_cast<std::size_t>(7 - i)] = static_cast<std::uint8_t>(high >> (8 * i));
        id.bytes[static_cast<std::size_t>(15 - i)] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    return id;
}

} // namespace quarve::bridge
