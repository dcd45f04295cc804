#include "pyapi/object_cell.hpp"

#include "pyapi/guard.hpp"
#include "pyapi/interpreter_generation.hpp"

namespace pyapi {

PyObject* ObjectCell::kept() const {
    PyObject* value = object_.load(std::memory_order_acquire);
    return value != nullptr && generation_.load() == interpreter_generation() ? value : nullptr;
}

PyResult<Borrowed> ObjectCell::get() {
    if (PyObject* object = kept()) return Borrowed(object);
    std::unique_lock<std::recursive_mutex> filling = [&] {
        // Never wait for another thread's making while holding the interpreter lock: that
        // making may need it.
        ReleaseGil released;
        return std::unique_lock<std::recursive_mutex>(filling_);
    }();
    if (PyObject* object = kept()) return Borrowed(object);
    if (making_)
        return std::unexpected(PythonError::make(PyExc_RecursionError, "an object cell was asked for while it is being made"));
    making_ = true;
    PyResult<Ref> made = make_();
    making_ = false;
    if (!made) return std::unexpected(std::move(made.error()));
    // Kept until the process ends, so the reference is deliberately never released.
    PyObject* object = made->release();
    generation_.store(interpreter_generation());
    object_.store(object, std::memory_order_release);
    return Borrowed(object);
}

} // namespace pyapi
