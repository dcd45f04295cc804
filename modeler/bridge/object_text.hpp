#pragma once

#include "pyapi/borrowed.hpp"

#include <string>

namespace quarve::bridge {

// Texts for messages about objects. They never fail: a text that cannot be had reads as a
// placeholder and the Python error is dropped.
std::string type_qualified_name(pyapi::Borrowed type);
std::string type_qualified_name_of_instance(pyapi::Borrowed object);
std::string repr_text(pyapi::Borrowed object);

} // namespace quarve::bridge
