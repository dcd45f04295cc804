/*
 * Resolves a class by importing its module and reading the attribute, with each failed step
 * returned as an error value.
 */
#include "pyapi/class_cell.hpp"

#include <fmt/format.h>

namespace pyapi {

PyResult<Ref> ClassCell::look_up(const ObjectCell& cell) {
    // The cast holds because look_up is private and ClassCell's own constructor is what passes it
    // on.
    const auto& self = static_cast<const ClassCell&>(cell);
    Ref module = Ref::steal(PyImport_ImportModule(self.module_name_));
    if (!module) return fetch_error();
    Ref value = Ref::steal(PyObject_GetAttrString(module.get(), self.class_name_));
    if (!value) return fetch_error();
    if (!PyType_Check(value.get())) {
        return std::unexpected(PythonError::make(
            PyExc_TypeError, fmt::format("{}.{} is not an instance of type", self.module_name_, self.class_name_)));
    }
    return value;
}

} // namespace pyapi
