/*
 * Wraps the CPython calls the bridge uses for reading attributes, calling methods, comparing
 * objects, building keywords and importing modules. Names are turned into Python strings first,
 * then the call is made, and `checked` converts its outcome into an owned reference or an error.
 * No Python exception is left pending for the caller to find: it is fetched at the step that
 * failed. As with any such use of the C API, the calling thread must hold the GIL.
 */
#include "modeler/bridge/method_calls.hpp"

#include "pyapi/ref.hpp"

#include <vector>

namespace quarve::bridge {
namespace {

// Only for API calls that return a new reference, or null with an exception set. Passing a
// borrowed reference would release one reference too many later.
pyapi::PyResult<pyapi::Ref> checked(PyObject* result) {
    if (result == nullptr) return pyapi::fetch_error();
    return pyapi::Ref::steal(result);
}

// The length is passed explicitly, so `name` needs no terminating zero; its bytes must be valid
// UTF-8 or the error is returned.
pyapi::PyResult<pyapi::Ref> new_name(std::string_view name) {
    return checked(PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
}

} // namespace

pyapi::PyResult<pyapi::Ref> py_getattr(pyapi::Borrowed receiver, std::string_view name) {
    auto key = new_name(name);
    if (!key) return key;
    return checked(PyObject_GetAttr(receiver.get(), key->get()));
}

pyapi::PyResult<pyapi::Ref> py_call_method0(pyapi::Borrowed receiver, std::string_view name) {
    auto method = py_getattr(receiver, name);
    if (!method) return method;
    auto arguments = checked(PyTuple_New(0));
    if (!arguments) return arguments;
    return checked(PyObject_Call(method->get(), arguments->get(), nullptr));
}

// Makes the same call as `py_call_method0` without a separate method read or argument tuple. The
// final null ends the variable argument list and is not an argument.
pyapi::PyResult<pyapi::Ref> py_call_method0_objargs(pyapi::Borrowed receiver, std::string_view name) {
    auto key = new_name(name);
    if (!key) return key;
    return checked(PyObject_CallMethodObjArgs(receiver.get(), key->get(), nullptr));
}

pyapi::PyResult<pyapi::Ref> py_call_method1(pyapi::Borrowed receiver, std::string_view name, pyapi::Ref argument) {
    return py_call_method_vector(receiver, name, {argument});
}

pyapi::PyResult<pyapi::Ref> py_call_method_vector(pyapi::Borrowed receiver, std::string_view name,
                                                  std::initializer_list<pyapi::Borrowed> arguments) {
    auto key = new_name(name);
    if (!key) return key;
    // The receiver takes the first slot and counts towards the size: `append` with two arguments
    // gives a stack of 3. The pointers are not owned, so the caller's references must last through
    // the call.
    std::vector<PyObject*> stack{receiver.get()};
    for (pyapi::Borrowed argument : arguments)
        stack.push_back(argument.get());
    return checked(PyObject_VectorcallMethod(key->get(), stack.data(), stack.size(), nullptr));
}

pyapi::PyResult<pyapi::Ref> py_call_method_keywords(pyapi::Borrowed receiver, std::string_view name,
                                                    std::optional<pyapi::Borrowed> argument, pyapi::Borrowed keywords) {
    auto method = py_getattr(receiver, name);
    if (!method) return method;
    // `PyObject_Call` requires a tuple even when there is no positional argument, hence the empty
    // one.
    auto positional = argument ? checked(PyTuple_Pack(1, argument->get())) : checked(PyTuple_New(0));
    if (!positional) return positional;
    return checked(PyObject_Call(method->get(), positional->get(), keywords.get()));
}

pyapi::PyResult<bool> py_objects_equal(pyapi::Borrowed left, pyapi::Borrowed right) {
    // `PyObject_RichCompare` has no identity shortcut, so a NaN compared with itself gives false.
    // The result may be any object, and taking its truth can fail too, which shows as -1.
    auto comparison = checked(PyObject_RichCompare(left.get(), right.get(), Py_EQ));
    if (!comparison) return std::unexpected(std::move(comparison.error()));
    int truth = PyObject_IsTrue(comparison->get());
    if (truth < 0) return pyapi::fetch_error();
    return truth == 1;
}

pyapi::PyResult<pyapi::Ref> new_keywords() { return checked(PyDict_New()); }

pyapi::PyResult<void> set_keyword(pyapi::Borrowed keywords, std::string_view name, pyapi::Borrowed value) {
    auto key = new_name(name);
    if (!key) return std::unexpected(std::move(key.error()));
    // Setting a name that is already present replaces its value.
    if (PyObject_SetItem(keywords.get(), key->get(), value.get()) != 0) return pyapi::fetch_error();
    return {};
}

pyapi::PyResult<pyapi::Ref> import_module(const char* name) { return checked(PyImport_ImportModule(name)); }

} // namespace quarve::bridge
