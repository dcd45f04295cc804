#pragma once

#include "modeler/ext/view_records.hpp"
#include "pyapi/python_error.hpp"

namespace quarve::ext {

pyapi::PyResult<pyapi::Borrowed> export_outcome_type_object();

// A new `ExportOutcome` object that takes over the record.
pyapi::Ref export_outcome_into_py(ExportOutcome outcome);

} // namespace quarve::ext
