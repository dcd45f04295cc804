/*
 * Words a failed cast for two readers: a TypeError for Python callers and a debug form with the
 * reprs of both objects.
 */
#include "modeler/bridge/cast_error.hpp"

#include "modeler/bridge/object_text.hpp"

#include <fmt/format.h>

namespace quarve::bridge {
namespace {

std::string expected_class_name(pyapi::Borrowed classinfo) {
    // The class is None when its lookup failed, and None is not a type whose name could be read.
    if (!PyType_Check(classinfo.get())) return "None";
    return fmt::format("'{}'", type_qualified_name(classinfo));
}

} // namespace

pyapi::PythonError CastFailure::to_python_error() const {
    // None is named by its value, other objects by their type.
    std::string subject = from_.get() == Py_None ? std::string("'None'")
                                                 : fmt::format("'{}' object", type_qualified_name_of_instance(from_));
    return pyapi::PythonError::make(
        PyExc_TypeError, fmt::format("{} is not an instance of {}", subject, expected_class_name(classinfo_)));
}

std::string CastFailure::debug_form_of(const char* record) const {
    return fmt::format("{} {{ from: {}, classinfo: {} }}", record, repr_text(from_), repr_text(classinfo_));
}

} // namespace quarve::bridge
