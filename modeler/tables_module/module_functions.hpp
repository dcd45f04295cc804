#pragma once

#include "pyapi/python.hpp"

namespace quarve::tables_module {

// Adds the ten module functions, in their fixed order, each under its own name and appended to
// `__all__`. Throws PythonErrorSet on failure.
void add_tables_functions(PyObject* module);

// The entry points, grouped by the files that hold them.
// Names and sources: name_functions.cpp, source_functions.cpp.
PyObject* py_parse_qualified_name(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_suggest_qualified_names(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_missing_views_message(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_check_file_name_length(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_resolve_model_source(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_canonicalize_path(PyObject* module, PyObject* args, PyObject* kwargs);
// Views of a loaded model: view_functions.cpp.
PyObject* py_list_views_from_model(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_export_table_csv_from_model(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_export_matrix_csv_from_model(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* py_export_views_from_model(PyObject* module, PyObject* args, PyObject* kwargs);

} // namespace quarve::tables_module
