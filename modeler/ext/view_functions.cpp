// The module functions over the views of an already-loaded model.
#include "modeler/ext/module_functions.hpp"

#include "pyapi/error.hpp"
#include "pyapi/guard.hpp"

namespace quarve::ext {

// Raises NotImplementedError with the function's name as its message, whatever the arguments,
// which is why they are unnamed. The lambda spells out its return type because a body without a
// return statement would be deduced as void, while the wrapper has to return a PyObject*.
PyObject* py_list_views_from_model(PyObject*, PyObject*, PyObject*) {
    return pyapi::guarded([]() -> PyObject* { pyapi::raise(PyExc_NotImplementedError, "list_views_from_model"); });
}
PyObject* py_export_table_csv_from_model(PyObject*, PyObject*, PyObject*) {
    return pyapi::guarded([]() -> PyObject* { pyapi::raise(PyExc_NotImplementedError, "export_table_csv_from_model"); });
}
PyObject* py_export_matrix_csv_from_model(PyObject*, PyObject*, PyObject*) {
    return pyapi::guarded([]() -> PyObject* { pyapi::raise(PyExc_NotImplementedError, "export_matrix_csv_from_model"); });
}
PyObject* py_export_views_from_model(PyObject*, PyObject*, PyObject*) {
    return pyapi::guarded([]() -> PyObject* { pyapi::raise(PyExc_NotImplementedError, "export_views_from_model"); });
}

} // namespace quarve::ext
