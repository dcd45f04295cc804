/*
 * Sorts the C++ exception in flight by type and leaves a matching Python error set.
 */
#include "pyapi/guard.hpp"

#include "pyapi/panic_exception.hpp"
#include "pyapi/python_error.hpp"

#include <new>
#include <stdexcept>

namespace pyapi {
namespace {

void set_panic(const char* message) noexcept {
    PyObject* type = panic_exception_type();
    PyErr_SetString(type != nullptr ? type : PyExc_SystemError, message);
}

} // namespace

void set_error_from_current_exception() noexcept {
    try {
        // Valid only inside a catch handler, as in guarded; with nothing in flight, this would
        // terminate the process.
        throw;
    } catch (const PythonErrorSet&) {
        if (PyErr_Occurred() == nullptr) set_panic("internal error: a Python error was expected but none was set");
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, which would otherwise report it as a panic.
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        set_panic(e.what());
    } catch (...) {
        set_panic("panic with a payload that is not text");
    }
}

} // namespace pyapi
