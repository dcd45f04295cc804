/*
 * Turns Python types and objects into text for messages, replacing each failure with a fixed
 * placeholder so that building a message never raises a second error.
 */
#include "modeler/bridge/object_text.hpp"

namespace quarve::bridge {
namespace {

std::string text_or_placeholder(pyapi::Ref text, const char* placeholder) {
    Py_ssize_t size = 0;
    const char* data = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (data == nullptr) {
        // Drops the error of the failed encoding or, when `text` is null, of the call that should
        // have produced it.
        PyErr_Clear();
        return placeholder;
    }
    // The explicit size keeps text with embedded null characters whole.
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace

std::string type_qualified_name(pyapi::Borrowed type) {
    if (!PyType_Check(type.get())) return "<not a type>";
    return text_or_placeholder(pyapi::Ref::steal(PyType_GetQualName(reinterpret_cast<PyTypeObject*>(type.get()))),
                               "<unnamed type>");
}

std::string type_qualified_name_of_instance(pyapi::Borrowed object) {
    pyapi::Ref type = pyapi::Ref::steal(PyObject_Type(object.get()));
    return type ? type_qualified_name(type) : "<unknown type>";
}

std::string repr_text(pyapi::Borrowed object) {
    return text_or_placeholder(pyapi::Ref::steal(PyObject_Repr(object.get())), "<repr failed>");
}

} // namespace quarve::bridge
