/*
 * Brackets a fork made through Python with three hooks, so that first-use set-up is held still
 * while the process is copied. The hook before the fork takes the first-use lock and waits for
 * static makings; exactly one of the other two then runs in each process and undoes both. The
 * registration happens once per interpreter and hands the hooks to Python's os module as plain
 * function objects.
 */
#include "pyapi/fork_watch.hpp"

#include "platform/lazy_load/first_use_lock.hpp"
#include "platform/lazy_load/static_makings.hpp"
#include "pyapi/call_interruption.hpp"
#include "pyapi/interpreter_kept.hpp"
#include "pyapi/python.hpp"
#include "pyapi/ref.hpp"

#include <utility>

namespace pyapi {
namespace {

// The first-use lock first: its holder may still begin a static's making, which the wait for
// makings would hold back.
PyObject* before_fork(PyObject*, PyObject*) noexcept {
    platform::lazy_load::take_first_use_lock_before_fork();
    platform::lazy_load::wait_for_static_makings_before_fork();
    Py_RETURN_NONE;
}

PyObject* after_fork(PyObject*, PyObject*) noexcept {
    // Undone in the reverse order of before_fork: makings may go on before the first-use lock is
    // given back.
    platform::lazy_load::let_static_makings_go_on_after_fork(false);
    platform::lazy_load::give_back_first_use_lock_after_fork();
    Py_RETURN_NONE;
}

PyObject* after_fork_in_child(PyObject*, PyObject*) noexcept {
    // The parent's calls are dropped before set-up is let go on, so nothing resumed here finds
    // them listed.
    forget_other_threads_calls();
    platform::lazy_load::let_static_makings_go_on_after_fork(true);
    platform::lazy_load::give_back_first_use_lock_after_fork();
    Py_RETURN_NONE;
}

// Function objects keep a pointer to their definition, so these three need static storage.
PyMethodDef before_fork_method = {"wait_for_first_use_set_ups", &before_fork, METH_NOARGS,
                                  "Waits for the one-time set-ups under way; run before a fork."};
PyMethodDef after_fork_method = {"let_first_use_set_ups_go_on", &after_fork, METH_NOARGS,
                                 "Lets one-time set-ups begin again; run after a fork."};
PyMethodDef after_fork_in_child_method = {"forget_the_parents_other_calls", &after_fork_in_child, METH_NOARGS,
                                          "Keeps only the forking thread's call; run in a forked child."};

// Whether the hooks were registered in the interpreter the process runs; guarded by its lock.
InterpreterKept<bool> g_forks_watched;

} // namespace

void watch_host_forks() noexcept {
    // The flag is set before the attempt, so a registration that fails is not tried again in this
    // interpreter.
    if (std::exchange(g_forks_watched.current_or_make(), true)) return;
    // An exception already pending is set aside, as the calls below need a clear error state and
    // the PyErr_Clear would lose it.
    PyObject* pending = PyErr_GetRaisedException();
    Ref os = Ref::steal(PyImport_ImportModule("os"));
    Ref register_at_fork = os ? Ref::steal(PyObject_GetAttrString(os.get(), "register_at_fork")) : Ref();
    Ref before = Ref::steal(PyCFunction_New(&before_fork_method, nullptr));
    Ref after = Ref::steal(PyCFunction_New(&after_fork_method, nullptr));
    Ref after_in_child = Ref::steal(PyCFunction_New(&after_fork_in_child_method, nullptr));
    Ref no_args = Ref::steal(PyTuple_New(0));
    Ref hooks = before && after && after_in_child
                    ? Ref::steal(Py_BuildValue("{s:O,s:O,s:O}", "before", before.get(), "after_in_parent", after.get(),
                                               "after_in_child", after_in_child.get()))
                    : Ref();
    // The hooks are accepted by keyword only, hence the empty positional tuple; the temporary Ref
    // drops the result.
    if (register_at_fork && no_args && hooks) Ref::steal(PyObject_Call(register_at_fork.get(), no_args.get(), hooks.get()));
    PyErr_Clear(); // without the hooks a fork is as unsafe as it was
    PyErr_SetRaisedException(pending);
}

} // namespace pyapi
