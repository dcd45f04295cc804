#pragma once

#include "platform/json/json_value.hpp"
#include "pyapi/python_error.hpp"

namespace bundra::py {

// The JSON object of a usage this system cannot interpret, from a Python dict: text keys, and
// values of None, bool, int, float, str, list and dict only (a tuple is refused, so a usage
// written back never changes shape). Its shape is checked first (`check_usage_shape`).
pyapi::PyResult<platform::json::Object> unknown_usage_from_python(PyObject* object);

// Back to a new dict, keys in the object's order. Such objects come only from the JSON reader or
// from `unknown_usage_from_python`, so their depth is bounded already.
pyapi::PyResult<pyapi::Ref> unknown_usage_to_python(const platform::json::Object& object);

} // namespace bundra::py
