#pragma once

#include "pyapi/python.hpp"

namespace pyapi {

// Only the main interpreter is served. What the library keeps per interpreter (its classes, the
// loggers its records go to, the calls under way, the host's end) is the main interpreter's
// alone: served in a subinterpreter, a call would use the main interpreter's objects, or keep the
// subinterpreter's for the main one's calls after it ended. So a subinterpreter, legacy or
// isolated, is refused at import, and a function of ours that reaches one all the same (an object
// carried across by hand) refuses to run there. Both need the interpreter lock.

bool in_subinterpreter() noexcept;

// The execution step's refusal, the words CPython uses for an isolated one: ImportError "module
// NAME does not support loading in subinterpreters". Throws PythonErrorSet in a subinterpreter.
void refuse_import_in_subinterpreter(PyObject* module);

// A call's refusal: sets RuntimeError and returns null.
PyObject* refuse_call_in_subinterpreter() noexcept;

} // namespace pyapi
