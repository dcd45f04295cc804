#pragma once

#include "modeler/bridge/element_id.hpp"
#include "pyapi/python_error.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quarve::bridge {

// Python values as native ones. Refused values are TypeError; errors Python raises while
// converting (overflow, encoding) come back unchanged.
pyapi::PyResult<std::string> to_text(pyapi::Borrowed object);
pyapi::PyResult<std::optional<std::string>> to_optional_text(pyapi::Borrowed object);
// Exactly `bool`, or NumPy's boolean scalar; never truthiness.
pyapi::PyResult<bool> to_bool(pyapi::Borrowed object);
pyapi::PyResult<std::int64_t> to_int64(pyapi::Borrowed object);
pyapi::PyResult<double> to_double(pyapi::Borrowed object);
// A `uuid.UUID` (subclasses included), read through its `int`.
pyapi::PyResult<ElementId> to_element_id(pyapi::Borrowed object);

} // namespace quarve::bridge
