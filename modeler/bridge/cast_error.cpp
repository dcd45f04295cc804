#include "modeler/bridge/cast_error.hpp"

#include "modeler/bridge/object_text.hpp"

#include <fmt/format.h>

namespace quarve::bridge {
namespace {

std::string expected_class_name(pyapi::Borrowed classinfo) {
    if (!PyType_Check(classinfo.get())) return "None";
    return fmt::format("'{}'", type_qualified_name(classinfo));
}

pyapi::PythonError cast_type_error(pyapi::Borrowed from, pyapi::Borrowed classinfo) {
    std::string subject =
        from.is_none() ? std::string("None") : fmt::format("'{}' object", type_qualified_name_of_instance(from));
    return pyapi::PythonError::make(
        PyExc_TypeError, fmt::format("{} is not an instance of {}", subject, expected_class_name(classinfo)));
}

std::string debug_form_of(const char* record, pyapi::Borrowed from, pyapi::Borrowed classinfo) {
    return fmt::format("{} {{ from: {}, classinfo: {} }}", record, repr_text(from), repr_text(classinfo));
}

} // namespace

pyapi::PythonError CastError::to_python_error() const { return cast_type_error(from_, classinfo_); }

std::string CastError::debug_form() const { return debug_form_of("CastError", from_, classinfo_); }

pyapi::PythonError CastIntoError::to_python_error() const { return cast_type_error(from_, classinfo_); }

std::string CastIntoError::debug_form() const { return debug_form_of("CastIntoError", from_, classinfo_); }

} // namespace quarve::bridge
