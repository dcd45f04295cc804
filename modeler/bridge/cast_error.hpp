#pragma once

#include "pyapi/python_error.hpp"
#include "pyapi/ref.hpp"

#include <string>

namespace quarve::bridge {

// A checked cast of a borrowed object failed. The record keeps its own reference to the object
// as well, so it stays valid however long the caller holds it.
class CastError {
public:
    // `classinfo` is the expected class, or None when its lookup failed.
    CastError(pyapi::Borrowed from, pyapi::Ref classinfo) : from_(from.new_ref()), classinfo_(std::move(classinfo)) {}

    pyapi::Borrowed from() const { return from_; }
    pyapi::Borrowed classinfo() const { return classinfo_; }
    // The TypeError that Python callers see.
    pyapi::PythonError to_python_error() const;
    // "CastError { from: <repr>, classinfo: <repr> }", for the upcast failure.
    std::string debug_form() const;

private:
    pyapi::Ref from_;
    pyapi::Ref classinfo_;
};

// A checked cast of an owned object failed: the object given to the cast comes back here.
class CastIntoError {
public:
    CastIntoError(pyapi::Ref from, pyapi::Ref classinfo) : from_(std::move(from)), classinfo_(std::move(classinfo)) {}

    pyapi::Borrowed from() const { return from_; }
    pyapi::Ref take_from() && { return std::move(from_); }
    pyapi::Borrowed classinfo() const { return classinfo_; }
    pyapi::PythonError to_python_error() const;
    std::string debug_form() const;

private:
    pyapi::Ref from_;
    pyapi::Ref classinfo_;
};

} // namespace quarve::bridge
