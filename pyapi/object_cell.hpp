#pragma once

#include "pyapi/borrowed.hpp"
#include "pyapi/python_error.hpp"

#include <atomic>
#include <mutex>

namespace pyapi {

// An object made on first use and kept for the life of the interpreter (a class object, say), made
// once even when several threads ask first. A failed making is not remembered: the next use
// tries again. Meant for static storage.
class ObjectCell {
public:
    using Maker = PyResult<Ref> (*)();
    constexpr explicit ObjectCell(Maker make) : make_(make) {}
    ObjectCell(const ObjectCell&) = delete;
    ObjectCell& operator=(const ObjectCell&) = delete;

    // The object (never released, so the view stays valid), or the maker's exception. Needs the
    // interpreter lock; a first use releases it while waiting for another thread's making.
    PyResult<Borrowed> get();

private:
    Maker make_;
    // The value kept, and the interpreter generation it was made in: one of an interpreter that
    // was finalized is let go of (never released) and made again.
    PyObject* kept() const;
    std::atomic<PyObject*> object_{nullptr};
    std::atomic<unsigned> generation_{0};
    // Recursive, so that a maker that reaches this cell again on the same thread fails instead
    // of deadlocking.
    std::recursive_mutex filling_;
    bool making_ = false;
};

} // namespace pyapi
