#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/support_routines.hpp"

namespace quarve::tables {

// Tests on the tier of an element's document (`is_standard_library_element` is beside
// `document_tier_of`). Every read or conversion failure is returned.
pyapi::PyResult<bool> is_project_element(bridge::ElementRef element);
pyapi::PyResult<bool> is_not_standard_library_element(bridge::ElementRef element);

} // namespace quarve::tables
