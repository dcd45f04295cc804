#include "pyapi/class_cell.hpp"

#include "pyapi/guard.hpp"
#include "pyapi/interpreter_generation.hpp"

#include <fmt/format.h>

namespace pyapi {

PyObject* ClassCell::kept() const {
    PyObject* value = class_.load(std::memory_order_acquire);
    return value != nullptr && generation_.load() == interpreter_generation() ? value : nullptr;
}

PyResult<Borrowed> ClassCell::get() {
    if (PyObject* cls = kept()) return Borrowed(cls);
    std::unique_lock<std::recursive_mutex> filling = [&] {
        // Never wait for another thread's import while holding the interpreter lock: that
        // import may need it.
        ReleaseGil released;
        return std::unique_lock<std::recursive_mutex>(filling_);
    }();
    if (PyObject* cls = kept()) return Borrowed(cls);
    PyResult<Ref> found = look_up();
    if (!found) return std::unexpected(std::move(found.error()));
    // Kept until the process ends, so the reference is deliberately never released.
    PyObject* cls = found->release();
    generation_.store(interpreter_generation());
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
