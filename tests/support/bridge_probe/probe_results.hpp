#pragma once

// What the tables probes share: results turned into values or raised errors, small Python
// builders, and the view library an operation needs.

#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/view_definitions.hpp"
#include "modeler/tables/tables_error.hpp"
#include "platform/log/tracing.hpp"
#include "pyapi/python_error.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace bridge_probe {

// The value of a result, or its error raised as the Python boundary raises it.
template <class T>
T take(quarve::tables::TablesResult<T>&& result) {
    if (!result) quarve::tables::tables_error_into_pyerr(std::move(result.error())).raise();
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

template <class T>
T take(pyapi::PyResult<T>&& result) {
    if (!result) std::move(result.error()).raise();
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

inline pyapi::Ref none() { return pyapi::Ref::borrow(Py_None); }

inline pyapi::Ref tuple_of(std::initializer_list<pyapi::Borrowed> items) {
    pyapi::Ref tuple = pyapi::Ref::checked(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    Py_ssize_t index = 0;
    for (pyapi::Borrowed item : items)
        PyTuple_SetItem(tuple.get(), index++, item.new_ref().release());
    return tuple;
}

inline pyapi::Ref dict_of(std::initializer_list<std::pair<const char*, pyapi::Ref>> items) {
    pyapi::Ref dict = pyapi::Ref::checked(PyDict_New());
    for (const auto& [key, value] : items)
        if (PyDict_SetItemString(dict.get(), key, value.get()) != 0) throw pyapi::PythonErrorSet();
    return dict;
}

// The view library of the model at `index`; a model without one raises LookupError.
inline quarve::tables::ViewDefinitions required_definitions(const Arguments& a, Py_ssize_t index) {
    auto definitions = take(quarve::tables::find_view_definitions(a.as<quarve::bridge::Model>(index)));
    if (!definitions) pyapi::raise(PyExc_LookupError, "the model has no view library");
    return std::move(*definitions);
}

// Runs `body` with a subscriber that keeps the events at `level` or more severe; gives them as
// "target: message" texts.
template <class Body>
std::vector<std::string> capture_events(platform::tracing::Level level, Body&& body) {
    auto capture = std::make_shared<platform::tracing::CaptureSubscriber>(level);
    {
        platform::tracing::ScopedSubscriber installed(capture);
        body();
    }
    std::vector<std::string> texts;
    for (const platform::tracing::Event& event : capture->events())
        texts.push_back(event.target + ": " + event.message);
    return texts;
}

} // namespace bridge_probe
