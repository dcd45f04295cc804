/*
 * Converts the Python arguments of module functions into C++ values. `parse_arguments` first
 * splits the call into raw objects, and the extractors then check and convert one object each.
 * They return a failure as a value instead of raising it, so that `raise_with_argument_note` can
 * add the argument's name before the exception goes out. Both path extractors share the path
 * protocol step and the conversion to native bytes.
 */
#include "modeler/tables_module/argument_conversion.hpp"

#include "modeler/bridge/checked_casts.hpp"
#include "modeler/bridge/object_text.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

#include <fmt/format.h>

#include <cstdarg>

namespace quarve::tables_module {

pyapi::PyResult<bridge::ModelRef> extract_model(PyObject* object) {
    auto model = bridge::cast_ref<bridge::classes::Model>(pyapi::Borrowed(object));
    if (!model) return std::unexpected(model.error().to_python_error());
    return *model;
}

namespace {

// The path protocol's result as the operating system's bytes (a `str` encoded as Python's own
// `open` does, undecodable names included); a NUL would cut the path short, so it is refused.
pyapi::PyResult<std::filesystem::path> native_path(PyObject* fs_path) {
    pyapi::Ref bytes = PyBytes_Check(fs_path) ? pyapi::Ref::borrow(fs_path)
                                              : pyapi::Ref::steal(PyUnicode_EncodeFSDefault(fs_path));
    if (!bytes) return pyapi::fetch_error();
    // The length is passed explicitly so that bytes after a NUL are kept; built from the pointer
    // alone, the string would end at the first NUL and the check below would never see it.
    std::string text(PyBytes_AsString(bytes.get()), static_cast<std::size_t>(PyBytes_Size(bytes.get())));
    if (auto refused = pyapi::refuse_embedded_nul(text); !refused)
        return std::unexpected(std::move(refused.error()));
    return std::filesystem::path(std::move(text));
}

// The path protocol's own text for None would not say what was expected.
pyapi::PyResult<pyapi::Ref> fs_path_of(PyObject* object) {
    if (object == Py_None) return std::unexpected(pyapi::wrong_type_error(object, "str"));
    pyapi::Ref path = pyapi::Ref::steal(PyOS_FSPath(object));
    if (!path) return pyapi::fetch_error();
    return path;
}

} // namespace

pyapi::PyResult<std::filesystem::path> extract_path(PyObject* object) {
    pyapi::PyResult<pyapi::Ref> path = fs_path_of(object);
    if (!path) return std::unexpected(std::move(path.error()));
    // Checked on the protocol's result, not on the argument, so a path object that gives `bytes`
    // is refused as well.
    if (!PyUnicode_Check(path->get())) return std::unexpected(pyapi::wrong_type_error(path->get(), "str"));
    return native_path(path->get());
}

pyapi::PyResult<std::filesystem::path> extract_any_path(PyObject* object) {
    pyapi::PyResult<pyapi::Ref> path = fs_path_of(object);
    if (!path) return std::unexpected(std::move(path.error()));
    return native_path(path->get());
}

pyapi::PyResult<std::vector<pyapi::Ref>> extract_qualified_names(PyObject* object) {
    return pyapi::extract_list<pyapi::Ref>(object, [](PyObject* item) -> pyapi::PyResult<pyapi::Ref> {
        auto name = bridge::cast<bridge::classes::QualifiedName>(pyapi::Borrowed(item));
        if (!name) return std::unexpected(name.error().to_python_error());
        return std::move(*name).into_object();
    });
}

pyapi::PyResult<bool> extract_flag(PyObject* object) {
    if (PyBool_Check(object)) return object == Py_True;
    // NumPy's scalar is no subclass of `bool`, so it is recognised by its type's name, which needs
    // no import of NumPy here.
    std::string type_name = bridge::type_qualified_name_of_instance(pyapi::Borrowed(object));
    if (type_name == "numpy.bool_" || type_name == "numpy.bool") {
        int truth = PyObject_IsTrue(object);
        if (truth < 0) return pyapi::fetch_error();
        return truth == 1;
    }
    return std::unexpected(pyapi::wrong_type_error(object, "bool"));
}

pyapi::PyResult<std::uint64_t> extract_count(PyObject* object) {
    pyapi::Ref index = pyapi::Ref::steal(PyNumber_Index(object));
    if (!index) return pyapi::fetch_error();
    unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    // The error marker equals the largest valid count, 18446744073709551615, so only a pending
    // exception tells a failed conversion from that value.
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    return static_cast<std::uint64_t>(value);
}

void raise_with_argument_note(const char* name, pyapi::PythonError error) {
    pyapi::add_note(error, fmt::format("while processing '{}'", name));
    std::move(error).raise();
}

void parse_arguments(PyObject* args, PyObject* kwargs, const char* format, const char* const* keywords, ...) {
    std::va_list slots;
    va_start(slots, keywords);
    int parsed = PyArg_VaParseTupleAndKeywords(args, kwargs, format, const_cast<char**>(keywords), slots);
    // Must run before the throw below, which would otherwise leave the function with the argument
    // list still open.
    va_end(slots);
    // The interpreter has already set its own exception, so the C++ exception carries no message.
    if (parsed == 0) throw pyapi::PythonErrorSet();
}

} // namespace quarve::tables_module
