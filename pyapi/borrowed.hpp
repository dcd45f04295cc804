#pragma once

#include "pyapi/ref.hpp"

namespace pyapi {

// A non-owning view of an object that somebody else keeps alive for as long as the view is
// used. Making or dropping a view changes no reference count.
class Borrowed {
public:
    explicit Borrowed(PyObject* object) : object_(object) {}
    Borrowed(const Ref& owner) : object_(owner.get()) {}

    PyObject* get() const { return object_; }
    // A new strong reference to the same object.
    Ref new_ref() const { return Ref::borrow(object_); }
    bool is(Borrowed other) const { return object_ == other.object_; }
    bool is_none() const { return object_ == Py_None; }

private:
    PyObject* object_;
};

} // namespace pyapi
