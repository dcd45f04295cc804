// The session's model cache, driven directly so that its profiling events can be captured.
#include "modeler/tables_module/session_model.hpp"
#include "platform/log/tracing.hpp"
#include "pyapi/guard.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <string_view>

namespace bridge_probe {
namespace {

namespace tracing = platform::tracing;

// PyList_Size answers -1 with a Python error set when the argument is not a list, so that case
// raises here. An empty list gives an empty vector.
std::vector<std::filesystem::path> paths_of(pyapi::Borrowed list) {
    std::vector<std::filesystem::path> paths;
    Py_ssize_t size = PyList_Size(list.get());
    if (size < 0) throw pyapi::PythonErrorSet();
    for (Py_ssize_t i = 0; i < size; ++i)
        paths.emplace_back(pyapi::value_or_raise(quarve::bridge::to_text(pyapi::Borrowed(PyList_GetItem(list.get(), i)))));
    return paths;
}

pyapi::Ref field_value(const tracing::FieldValue& value) {
    return std::visit(
        [](const auto& v) -> pyapi::Ref {
            using V = std::decay_t<decltype(v)>;
            // No to_py overload takes an unsigned number, and a plain call would be ambiguous
            // between bool, signed and double. The cast settles it; a value above 2^63-1 comes out
            // negative.
            if constexpr (std::is_same_v<V, std::uint64_t>) return to_py(static_cast<std::int64_t>(v));
            else return to_py(v);
        },
        value);
}

// Fields go into a dict by name, so of two fields with the same name the later one stays.
pyapi::Ref event_to_py(const tracing::Event& event) {
    pyapi::Ref fields = pyapi::Ref::checked(PyDict_New());
    for (const tracing::Field& field : event.fields)
        if (PyDict_SetItemString(fields.get(), field.name.c_str(), field_value(field.value).get()) != 0)
            throw pyapi::PythonErrorSet();
    return tuple_of({to_py(event.target), fields});
}

// ("acquire_events", [path, ...], times): acquires the model `times` times on one new session
// state; gives the profiling events, each as (target, {field: value}).
pyapi::Ref acquire_events(const Arguments& a) {
    // The indexes of Arguments start after the operation name: 0 is the path list and 1 the count.
    auto paths = paths_of(a.at(0));
    std::int64_t times = a.integer(1);
    auto capture = std::make_shared<tracing::CaptureSubscriber>(tracing::Level::Info);
    // One state serves all the rounds, so the second acquire meets whatever the first left in it.
    // A state made inside the loop would start every round afresh.
    quarve::tables_module::SessionState state{std::nullopt};
    {
        // The subscriber is installed for the acquisitions alone and is gone before the events are
        // read below.
        tracing::ScopedSubscriber installed(capture);
        for (std::int64_t i = 0; i < times; ++i) {
            auto model = quarve::tables_module::acquire_session_model(state, paths);
            if (!model) quarve::tables::tables_error_into_pyerr(std::move(model.error())).raise();
        }
    }
    pyapi::Ref events = pyapi::Ref::checked(PyList_New(0));
    // Events of other targets are dropped; the rest keep the order in which they were captured.
    for (const tracing::Event& event : capture->events())
        if (event.target == "quarve::profiling" && PyList_Append(events.get(), event_to_py(event).get()) != 0)
            throw pyapi::PythonErrorSet();
    return events;
}

} // namespace

PyObject* session(PyObject*, PyObject* args) {
    return pyapi::guarded([&] {
        Arguments a(args);
        std::string operation = pyapi::value_or_raise(quarve::bridge::to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        if (operation == "acquire_events") return acquire_events(a).release();
        pyapi::raise(PyExc_ValueError, "unknown session operation");
    });
}

} // namespace bridge_probe
