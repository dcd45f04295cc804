/*
 * Turns a failed opening of the Unicode services into a pending Python RuntimeError, which a
 * caller getting false must pass on.
 */
#include "modeler/tables_module/unicode_entry.hpp"

#include "platform/unicode/unicode_services.hpp"
#include "pyapi/python_error.hpp"

namespace quarve::tables_module {

bool open_unicode_or_set_error() {
    auto opened = platform::unicode::open_unicode_services();
    if (!opened) pyapi::PythonError::make(PyExc_RuntimeError, opened.error().message()).restore();
    return opened.has_value();
}

} // namespace quarve::tables_module
