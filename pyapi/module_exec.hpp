#pragma once

#include "pyapi/fork_watch.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/interpreter_generation.hpp"
#include "pyapi/python.hpp"
#include "pyapi/subinterpreter_refusal.hpp"

#include <functional>

namespace pyapi {

// Raises unless the execution step was handed a module object.
void require_module(PyObject* module);

// A module's execution step: notes the interpreter (a new one begins a new generation), checks
// what it was handed, refuses a subinterpreter, registers the fork hooks (fork_watch.hpp; an
// interpreter that has them already keeps its one set), then fills the module under the call
// guard, so a failure reaches Python as the step's error and never unwinds into the interpreter.
template <class Fill>
int exec_module(PyObject* module, Fill&& fill) noexcept {
    note_interpreter();
    return guarded_status([&] {
        require_module(module);
        refuse_import_in_subinterpreter(module);
        watch_host_forks();
        std::invoke(std::forward<Fill>(fill), module);
    });
}

} // namespace pyapi
