#include "pyapi/object_cell.hpp"

#include "pyapi/guard.hpp"

namespace pyapi {

PyResult<Borrowed> ObjectCell::get() {
    if (PyObject** object = object_.current()) return Borrowed(*object);
    std::unique_lock<std::recursive_mutex> filling = [&] {
        // Never wait for another thread's making while holding the interpreter lock: that
        // making may need it.
        ReleaseGil released;
        return std::unique_lock<std::recursive_mutex>(filling_);
    }();
    if (PyObject** object = object_.current()) return Borrowed(*object);
    if (making_ && make_ != nullptr)
        return std::unexpected(PythonError::make(PyExc_RecursionError, "an object cell was asked for while it is being made"));
    const bool outer = !std::exchange(making_, true);
    PyResult<Ref> made = make_ != nullptr ? make_() : cell_make_(*this);
    if (outer) making_ = false;
    if (!made) return std::unexpected(std::move(made.error()));
    // Kept until the process ends, so the reference is deliberately never released. The filling
    // lock is held, so no other thread keeps one meanwhile.
    return Borrowed(object_.current_or_make([&] { return made->release(); }));
}

} // namespace pyapi
