#pragma once

#include "pyapi/python_error.hpp"
#include "pyapi/ref.hpp"

#include <string>

namespace quarve::bridge {

// What both failed-cast records hold: the object and the class it was tested against (None
// when the class could not be looked up).
class CastFailure {
public:
    pyapi::Borrowed from() const { return from_; }
    pyapi::Borrowed classinfo() const { return classinfo_; }
    // The TypeError that Python callers see.
    pyapi::PythonError to_python_error() const;

protected:
    CastFailure(pyapi::Ref from, pyapi::Ref classinfo) : from_(std::move(from)), classinfo_(std::move(classinfo)) {}
    // "{record} { from: <repr>, classinfo: <repr> }", for the upcast failure.
    std::string debug_form_of(const char* record) const;

    pyapi::Ref from_;
    pyapi::Ref classinfo_;
};

// A checked cast of a borrowed object failed. The record keeps its own reference to the object
// as well, so it stays valid however long the caller holds it.
class CastError : public CastFailure {
public:
    CastError(pyapi::Borrowed from, pyapi::Ref classinfo) : CastFailure(from.new_ref(), std::move(classinfo)) {}
    std::string debug_form() const { return debug_form_of("CastError"); }
};

// A checked cast of an owned object failed: the object given to the cast comes back here.
class CastIntoError : public CastFailure {
public:
    CastIntoError(pyapi::Ref from, pyapi::Ref classinfo) : CastFailure(std::move(from), std::move(classinfo)) {}
    pyapi::Ref take_from() && { return std::move(from_); }
    std::string debug_form() const { return debug_form_of("CastIntoError"); }
};

} // namespace quarve::bridge
