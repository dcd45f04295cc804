/*
 * Turns the null or nonzero results of C API calls into a thrown PythonErrorSet, leaving the
 * interpreter's error pending; attribute reads and new strings get this check through checked().
 */
#include "pyapi/ref.hpp"

#include "pyapi/python_error_set.hpp"

namespace pyapi {

Ref Ref::checked(PyObject* object) {
    if (object == nullptr) throw PythonErrorSet();
    return Ref(object);
}

Ref Ref::attr(const char* name) const { return checked(PyObject_GetAttrString(object_, name)); }

void Ref::set_attr(const char* name, const Ref& value) const {
    if (PyObject_SetAttrString(object_, name, value.get()) != 0) throw PythonErrorSet();
}

Ref str(std::string_view text) {
    return Ref::checked(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

} // namespace pyapi
