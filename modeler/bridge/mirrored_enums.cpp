/*
 * Converts between positions in the mirrored member lists and the member objects of the Python
 * enumerations. Both directions import the module and fetch the class anew at every call, so no
 * Python object is cached here.
 */
#include "modeler/bridge/mirrored_enums.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace quarve::bridge {
namespace {

pyapi::PyResult<pyapi::Ref> enum_class(const EnumDescription& description) {
    pyapi::Ref module = pyapi::Ref::steal(PyImport_ImportModule(description.module_name));
    if (!module) return pyapi::fetch_error();
    pyapi::Ref cls = pyapi::Ref::steal(PyObject_GetAttrString(module.get(), description.class_name));
    if (!cls) return pyapi::fetch_error();
    return cls;
}

} // namespace

pyapi::PyResult<pyapi::Ref> enum_member_to_py(const EnumDescription& description, std::size_t index) {
    // A bad index is a mistake in the C++ caller and is thrown, unlike Python failures, which are
    // returned.
    if (index >= description.members.size()) throw platform::InternalError("enumeration member out of range");
    auto cls = enum_class(description);
    if (!cls) return std::unexpected(std::move(cls.error()));
    pyapi::Ref member = pyapi::Ref::steal(PyObject_GetAttrString(cls->get(), description.members[index]));
    if (!member) return pyapi::fetch_error();
    return member;
}

pyapi::PyResult<std::size_t> enum_member_from_py(const EnumDescription& description, pyapi::Borrowed object) {
    auto cls = enum_class(description);
    if (!cls) return std::unexpected(std::move(cls.error()));
    // Earlier members are fetched even when a later one matches, so a missing name raises before
    // the scan can reach the match.
    for (std::size_t index = 0; index < description.members.size(); ++index) {
        pyapi::Ref member = pyapi::Ref::steal(PyObject_GetAttrString(cls->get(), description.members[index]));
        if (!member) return pyapi::fetch_error();
        // Identity, not equality: an integer equal to a member's value does not match and ends in
        // the `ValueError` below.
        if (object.is(member)) return index;
    }
    return std::unexpected(pyapi::PythonError::make(
        PyExc_ValueError, fmt::format("Object is not a `{}` variant", description.class_name)));
}

} // namespace quarve::bridge
