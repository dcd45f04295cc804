#pragma once

#include "modeler/tables_module/view_records.hpp"
#include "pyapi/python_error.hpp"

#include <string>

namespace quarve::tables_module {

pyapi::PyResult<pyapi::Borrowed> view_row_type_object();

// A new `ViewRow` object that takes over the record.
pyapi::Ref view_row_into_py(ViewRow row);

// `ViewRow(path="…", qualified_name=Some("…"), display_name=None, view_type=Table,
// planned_file_name=Some("…"))`; the contention note is left out.
std::string view_row_repr_text(const ViewRow& row);

} // namespace quarve::tables_module
