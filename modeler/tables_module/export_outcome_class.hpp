#pragma once

#include "modeler/tables_module/view_records.hpp"
#include "pyapi/python_error.hpp"

namespace quarve::tables_module {

pyapi::PyResult<pyapi::Borrowed> export_outcome_type_object();

// A new `ExportOutcome` object that takes over the record.
pyapi::Ref export_outcome_into_py(ExportOutcome outcome);

} // namespace quarve::tables_module
