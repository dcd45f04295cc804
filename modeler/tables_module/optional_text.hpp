#pragma once

#include "pyapi/ref.hpp"

#include <optional>
#include <string>

namespace quarve::tables_module {

// A `str`, or None when absent. Throws PythonErrorSet when the interpreter cannot allocate.
inline pyapi::Ref optional_text_into_py(const std::optional<std::string>& text) {
    if (!text) return pyapi::Ref::borrow(Py_None);
    return pyapi::str(*text);
}

// The object held, or None when empty.
inline pyapi::Ref object_or_none(const pyapi::Ref& object) {
    return pyapi::Ref::borrow(object ? object.get() : Py_None);
}

} // namespace quarve::tables_module
