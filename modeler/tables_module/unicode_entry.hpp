#pragma once

#include "pyapi/python.hpp"

namespace quarve::tables_module {

// The tables module reaches ICU, which loads on first use, through names, sources and file
// names: its functions and a new session open the Unicode services first. False, with a
// RuntimeError naming the library set, when ICU cannot be loaded.
bool open_unicode_or_set_error();

} // namespace quarve::tables_module
