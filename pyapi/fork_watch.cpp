#include "pyapi/fork_watch.hpp"

#include "platform/lazy_load/first_use_lock.hpp"
#include "pyapi/interpreter_generation.hpp"
#include "pyapi/python.hpp"
#include "pyapi/ref.hpp"

#include <optional>

namespace pyapi {
namespace {

PyObject* before_fork(PyObject*, PyObject*) noexcept {
    platform::lazy_load::take_first_use_lock_before_fork();
    Py_RETURN_NONE;
}

PyObject* after_fork(PyObject*, PyObject*) noexcept {
    platform::lazy_load::give_back_first_use_lock_after_fork();
    Py_RETURN_NONE;
}

PyMethodDef before_fork_method = {"wait_for_first_use_set_ups", &before_fork, METH_NOARGS,
                                  "Waits for the one-time set-ups under way; run before a fork."};
PyMethodDef after_fork_method = {"let_first_use_set_ups_go_on", &after_fork, METH_NOARGS,
                                 "Lets one-time set-ups begin again; run after a fork."};

// The interpreter the hooks were registered in; guarded by the interpreter lock.
std::optional<unsigned> g_forks_watched_in;

} // namespace

void watch_host_forks() noexcept {
    if (g_forks_watched_in == interpreter_generation()) return;
    g_forks_watched_in = interpreter_generation();
    PyObject* pending = PyErr_GetRaisedException();
    Ref os = Ref::steal(PyImport_ImportModule("os"));
    Ref register_at_fork = os ? Ref::steal(PyObject_GetAttrString(os.get(), "register_at_fork")) : Ref();
    Ref before = Ref::steal(PyCFunction_New(&before_fork_method, nullptr));
    Ref after = Ref::steal(PyCFunction_New(&after_fork_method, nullptr));
    Ref no_args = Ref::steal(PyTuple_New(0));
    Ref hooks = before && after ? Ref::steal(Py_BuildValue("{s:O,s:O,s:O}", "before", before.get(), "after_in_parent",
                                                           after.get(), "after_in_child", after.get()))
                                : Ref();
    if (register_at_fork && no_args && hooks) Ref::steal(PyObject_Call(register_at_fork.get(), no_args.get(), hooks.get()));
    PyErr_Clear(); // without the hooks a fork is as unsafe as it was
    PyErr_SetRaisedException(pending);
}

} // namespace pyapi
