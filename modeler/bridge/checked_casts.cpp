/*
 * Holds the untemplated steps behind the cast templates: the instance test, the class lookup for
 * error records and the failure of an upcast.
 */
#include "modeler/bridge/checked_casts.hpp"

#include "platform/error/internal_error.hpp"

namespace quarve::bridge {

bool is_instance_of_cell(pyapi::ClassCell& cell, pyapi::Borrowed object) {
    // Without the class nothing can be an instance, so the cast fails and its record shows None as
    // the class.
    auto cls = cell.get();
    if (!cls) return false;
    int answer = PyObject_IsInstance(object.get(), cls->get());
    if (answer < 0) {
        // A customised instance check raised: that counts as "not an instance".
        PyErr_Clear();
        return false;
    }
    return answer == 1;
}

pyapi::Ref class_or_none(pyapi::ClassCell& cell) {
    auto cls = cell.get();
    return cls ? cls->new_ref() : pyapi::Ref::borrow(Py_None);
}

void fail_upcast(const std::string& debug_form) {
    // Throwing keeps the upcast templates from going on to dereference an expected that holds an
    // error.
    throw platform::InternalError("Upcast invariant: source should be a Python subtype of target: " + debug_form);
}

} // namespace quarve::bridge
