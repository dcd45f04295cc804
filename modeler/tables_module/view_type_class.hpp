#pragma once

#include "modeler/tables/view_definitions.hpp"
#include "pyapi/python_error.hpp"

namespace quarve::tables_module {

// The class `ViewType` with its five members as class attributes, made once per process.
pyapi::PyResult<pyapi::Borrowed> view_type_type_object();

// The member object of a kind: the very object the class attribute holds.
pyapi::Ref view_type_into_py(tables::ViewType kind);

// "table", "matrix", "editableMatrix", "hierarchicalTable", "general".
const char* view_type_wire_name(tables::ViewType kind);

// "Table", "Matrix", "EditableMatrix", "HierarchicalTable", "General".
const char* view_type_member_name(tables::ViewType kind);

} // namespace quarve::tables_module
