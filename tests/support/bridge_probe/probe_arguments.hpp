/*
 * Gives probe operations typed access to a Python argument tuple whose item 0 is the operation
 * name. The typed accessors go through `at`, which skips the name and checks the upper bound, and
 * then through a bridge conversion that raises on refusal. Operation bodies can therefore nest
 * accessors without testing results.
 */
#pragma once

#include "modeler/bridge/checked_casts.hpp"
#include "modeler/bridge/value_conversions.hpp"
#include "pyapi/python_error.hpp"

#include <cstdint>
#include <string>

namespace bridge_probe {

// The positional arguments of a probe call after its operation name, converted on demand; a
// refused argument raises the cast's TypeError.
class Arguments {
public:
    explicit Arguments(PyObject* args) : args_(args) {}
    Py_ssize_t size() const { return PyTuple_Size(args_) - 1; }
    pyapi::Borrowed at(Py_ssize_t index) const {
        // With two items, name included, index 0 is read from item 1 and index 1 raises.
        if (index + 1 >= PyTuple_Size(args_)) pyapi::raise(PyExc_TypeError, "too few arguments for the operation");
        return pyapi::Borrowed(PyTuple_GetItem(args_, index + 1));
    }
    template <class W>
    quarve::bridge::Borrowed<typename W::Class> as(Py_ssize_t index) const {
        return pyapi::value_or_raise(
            quarve::bridge::or_type_error(quarve::bridge::cast_ref<typename W::Class>(at(index))));
    }
    template <class W>
    W owned(Py_ssize_t index) const {
        return pyapi::value_or_raise(quarve::bridge::or_type_error(quarve::bridge::cast<typename W::Class>(at(index))));
    }
    std::int64_t integer(Py_ssize_t index) const { return pyapi::value_or_raise(quarve::bridge::to_int64(at(index))); }
    std::string text(Py_ssize_t index) const { return pyapi::value_or_raise(quarve::bridge::to_text(at(index))); }
    bool flag(Py_ssize_t index) const { return pyapi::value_or_raise(quarve::bridge::to_bool(at(index))); }

private:
    // Held without a reference of its own, so the tuple must outlive this object.
    PyObject* args_;
};

} // namespace bridge_probe
