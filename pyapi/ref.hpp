#pragma once

#include "pyapi/python.hpp"

#include <string_view>
#include <utility>

namespace pyapi {

// An owned reference: the only type outside pyapi/ that holds a PyObject*.
class Ref {
public:
    Ref() = default;
    // Takes over a new reference; a null pointer means the call failed and set an error.
    static Ref steal(PyObject* object) { return Ref(object); }
    // Adds a reference to a borrowed object.
    static Ref borrow(PyObject* object) {
        Py_XINCREF(object);
        return Ref(object);
    }
    // steal() that throws PythonErrorSet when the call failed.
    static Ref checked(PyObject* object);

    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }

    Ref clone() const { return borrow(object_); }
    PyObject* get() const { return object_; }
    // Hands the reference to the caller (for returning to the interpreter).
    PyObject* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

    // These need the interpreter lock.
    Ref attr(const char* name) const;
    void set_attr(const char* name, const Ref& value) const;

private:
    explicit Ref(PyObject* object) : object_(object) {}
    void reset(PyObject* object = nullptr) {
        PyObject* old = std::exchange(object_, object);
        Py_XDECREF(old);
    }

    PyObject* object_ = nullptr;
};

Ref str(std::string_view text);

} // namespace pyapi
