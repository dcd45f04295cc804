#pragma once

#include "pyapi/borrowed.hpp"
#include "pyapi/python_error.hpp"

#include <atomic>
#include <mutex>

namespace pyapi {

// A class looked up by module and name on first use and kept for the life of the interpreter.
// A failed lookup is not remembered: the next use tries again. Meant for static storage.
class ClassCell {
public:
    constexpr ClassCell(const char* module_name, const char* class_name)
        : module_name_(module_name), class_name_(class_name) {}
    ClassCell(const ClassCell&) = delete;
    ClassCell& operator=(const ClassCell&) = delete;

    // The class (never released, so the view stays valid), or the lookup's exception.
    // Needs the interpreter lock; the first use releases it while waiting for the cell.
    PyResult<Borrowed> get();

    const char* module_name() const { return module_name_; }
    const char* class_name() const { return class_name_; }

private:
    PyResult<Ref> look_up() const;

    const char* module_name_;
    const char* class_name_;
    // The value kept, and the interpreter generation it was made in: one of an interpreter that
    // was finalized is let go of (never released) and made again.
    PyObject* kept() const;
    std::atomic<PyObject*> class_{nullptr};
    std::atomic<unsigned> generation_{0};
    // Recursive, so that an import that reaches this cell again on the same thread fails
    // its lookup instead of deadlocking.
    std::recursive_mutex filling_;
};

} // namespace pyapi
