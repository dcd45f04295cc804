/*
 * Adds attributes to a Python module and lists their names in its `__all__`. Both entry points
 * settle the name and value first, then go through add_under, which extends `__all__` before
 * setting the attribute, so a failed append leaves the attribute untouched. Failures are thrown,
 * and with PythonErrorSet the Python error is left pending.
 */
#include "pyapi/module_attributes.hpp"

#include "pyapi/python_error.hpp"

#include "platform/error/internal_error.hpp"

namespace pyapi {
namespace {

void append_to_all(PyObject* module, PyObject* name, AllAppendFailure failure) {
    Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonErrorSet();
        PyErr_Clear();
        all = Ref::checked(PyList_New(0));
        if (PyObject_SetAttrString(module, "__all__", all.get()) != 0) throw PythonErrorSet();
    }
    // PyList_Append is reached only for a real list. A `__all__` of another type, such as a tuple,
    // therefore fails with no Python error pending, which the check below uses to choose the
    // TypeError.
    const bool appended = PyList_Check(all.get()) && PyList_Append(all.get(), name) == 0;
    if (appended) return;
    if (failure == AllAppendFailure::internal_error) {
        PyErr_Clear();
        throw platform::InternalError("could not append __name__ to __all__");
    }
    if (PyErr_Occurred() != nullptr) throw PythonErrorSet();
    raise(PyExc_TypeError, "'__all__' of the module is not an instance of 'list'");
}

void add_under(PyObject* module, PyObject* name, PyObject* value, AllAppendFailure failure) {
    append_to_all(module, name, failure);
    if (PyObject_SetAttr(module, name, value) != 0) throw PythonErrorSet();
}

} // namespace

void add_public_attribute(PyObject* module, const char* name, const Ref& value, AllAppendFailure failure) {
    Ref key = str(name);
    add_under(module, key.get(), value.get(), failure);
}

void add_public_function(PyObject* module, PyMethodDef& description, AllAppendFailure failure) {
    Ref module_name = Ref::checked(PyModule_GetNameObject(module));
    // The function object keeps a pointer to `description` instead of copying it, so the
    // PyMethodDef must outlive the function.
    Ref function = Ref::checked(PyCFunction_NewEx(&description, module, module_name.get()));
    Ref name = function.attr("__name__");
    if (!PyUnicode_Check(name.get())) raise(PyExc_TypeError, "a function's __name__ must be a str");
    add_under(module, name.get(), function.get(), failure);
}

} // namespace pyapi
