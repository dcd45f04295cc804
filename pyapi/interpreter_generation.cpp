#include "pyapi/interpreter_generation.hpp"

#include "pyapi/python.hpp"

#include <atomic>

namespace pyapi {
namespace {

std::atomic<unsigned> generation{0};

// Kept in the interpreter's own dictionary, which goes with it.
constexpr const char* kExecutedKey = "quarve_native.executed";

} // namespace

unsigned interpreter_generation() noexcept { return generation.load(); }

void note_interpreter() noexcept {
    PyInterpreterState* interpreter = PyInterpreterState_Get();
    if (PyInterpreterState_GetID(interpreter) != 0) return;
    PyObject* dict = PyInterpreterState_GetDict(interpreter);
    if (dict == nullptr || PyDict_GetItemString(dict, kExecutedKey) != nullptr) return;
    PyObject* pending = PyErr_GetRaisedException();
    if (PyDict_SetItemString(dict, kExecutedKey, Py_True) == 0) generation.fetch_add(1);
    PyErr_Clear(); // unnoted, the next execution step tries again
    PyErr_SetRaisedException(pending);
}

} // namespace pyapi
