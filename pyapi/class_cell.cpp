#include "pyapi/class_cell.hpp"

#include "pyapi/guard.hpp"

#include <fmt/format.h>

namespace pyapi {

PyResult<Borrowed> ClassCell::get() {
    if (PyObject* cls = class_.load(std::memory_order_acquire)) return Borrowed(cls);
    std::unique_lock<std::recursive_mutex> filling = [&] {
        // Never wait for another thread's import while holding the interpreter lock: that
        // import may need it.
        ReleaseGil released;
        return std::unique_lock<std::recursive_mutex>(filling_);
    }();
    if (PyObject* cls = class_.load(std::memory_order_acquire)) return Borrowed(cls);
    PyResult<Ref> found = look_up();
    if (!found) return std::unexpected(std::move(found.error()));
    // Kept until the process ends, so the reference is deliberately never released.
    PyObject* cls = found->release();
    class_.store(cls, std::memory_order_release);
    return Borrowed(cls);
}

PyResult<Ref> ClassCell::look_up() const {
    Ref module = Ref::steal(PyImport_ImportModule(module_name_));
    if (!module) return fetch_error();
    Ref value = Ref::steal(PyObject_GetAttrString(module.get(), class_name_));
    if (!value) return fetch_error();
    if (!PyType_Check(value.get())) {
        return std::unexpected(PythonError::make(
            PyExc_TypeError, fmt::format("{}.{} is not an instance of type", module_name_, class_name_)));
    }
    return value;
}

} // namespace pyapi
