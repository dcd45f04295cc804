#pragma once

#include "modeler/bridge/element_id.hpp"
#include "modeler/bridge/mirrored_enums.hpp"
#include "modeler/bridge/model_wrapper.hpp"
#include "pyapi/python_error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace bridge_probe {

// Native results of the bridge turned back into Python objects for the tests to inspect.
pyapi::Ref to_py(const std::string& text);
pyapi::Ref to_py(bool value);
pyapi::Ref to_py(std::int64_t value);
pyapi::Ref to_py(double value);
pyapi::Ref to_py(const quarve::bridge::ElementId& id); // the 16 bytes
pyapi::Ref to_py(const pyapi::Ref& object);
// Counts and positions, which Python sees as plain ints.
inline pyapi::Ref count_to_py(std::uint64_t value) { return to_py(static_cast<std::int64_t>(value)); }

template <class E>
requires std::is_enum_v<E> pyapi::Ref to_py(E member) { return to_py(static_cast<std::int64_t>(member)); }

template <quarve::bridge::ModelClass C>
pyapi::Ref to_py(const quarve::bridge::Owned<C>& wrapper) {
    return wrapper.new_ref();
}

template <class T>
pyapi::Ref to_py(const std::optional<T>& value) {
    return value ? to_py(*value) : pyapi::Ref::borrow(Py_None);
}

template <class A, class B>
pyapi::Ref to_py(const std::pair<A, B>& pair) {
    pyapi::Ref first = to_py(pair.first);
    pyapi::Ref second = to_py(pair.second);
    return pyapi::Ref::checked(PyTuple_Pack(2, first.get(), second.get()));
}

template <class T>
pyapi::Ref to_py(const std::vector<T>& items) {
    pyapi::Ref list = pyapi::Ref::checked(PyList_New(0));
    for (const T& item : items) {
        if (PyList_Append(list.get(), to_py(item).get()) != 0) throw pyapi::PythonErrorSet();
    }
    return list;
}

// The value as a new reference for the interpreter, or its error raised.
template <class T>
PyObject* finish(pyapi::PyResult<T>&& result) {
    if constexpr (std::is_void_v<T>) {
        if (!result) std::move(result.error()).raise();
        return pyapi::Ref::borrow(Py_None).release();
    } else {
        return to_py(pyapi::value_or_raise(std::move(result))).release();
    }
}

} // namespace bridge_probe
