// The support routines of the tables side that no module function reaches directly: the soundness
// gate of the session's render paths and the unique node path search of editable matrices.
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/bridge/value_conversions.hpp"
#include "modeler/tables/unique_node_path.hpp"
#include "modeler/tables_module/soundness_gate.hpp"
#include "platform/log/tracing.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/python_error.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve;
namespace tracing = platform::tracing;

// (diagnostics, exempt file paths, scope 0 project / 1 external / 2 all): the messages of the
// non-blocking diagnostics, or the refusal's message, and the warnings as "target: message".
pyapi::Ref run_soundness_gate(const Arguments& a) {
    // The second argument fills the exempt set, so a path listed twice counts once. The third is
    // cast to the scope unchecked, so callers keep to 0, 1 or 2.
    tables_module::SoundnessGateConfig config;
    for (const pyapi::Ref& path : pyapi::value_or_raise(bridge::list_object_vec(a.at(1))))
        config.validation_exempt_files.insert(pyapi::value_or_raise(bridge::to_text(path)));
    config.scope = static_cast<tables_module::GateScope>(a.integer(2));
    auto capture = std::make_shared<tracing::CaptureSubscriber>(tracing::Level::Warn);
    // The lambda is called on the spot: its end uninstalls the subscriber, while the gate's result
    // lives on for the branches below.
    tables::TablesResult<std::vector<tables::DiagnosticRecord>> gate = [&] {
        tracing::ScopedSubscriber installed(capture);
        return tables_module::check_soundness_gate(a.as<bridge::Diagnostics>(0), config);
    }();
    // Warnings are gathered before the result is looked at, since both the passing and the
    // refusing answer carry them.
    std::vector<std::string> warnings;
    for (const tracing::Event& event : capture->events())
        warnings.push_back(event.target + ": " + event.message);
    if (!gate) {
        // An error that wraps a Python exception is raised as that exception. Every other error is
        // the gate's refusal and goes back as data: (False, message, warnings).
        if (gate.error().is<tables::TablesError::Python>()) tables_error_into_pyerr(std::move(gate.error())).raise();
        return tuple_of({to_py(false), to_py(gate.error().message()), to_py(warnings)});
    }
    std::vector<std::string> passed;
    for (const tables::DiagnosticRecord& record : *gate)
        passed.push_back(record.message);
    // A pass has the same shape as a refusal, with a list of messages in the middle instead of one
    // text.
    return tuple_of({to_py(true), to_py(passed), to_py(warnings)});
}

// A node from (label, key or None, [children]).
tables::LabelledNode labelled_node(pyapi::Borrowed item) {
    // The function calls itself for each child and stops at empty child lists. For example ("A",
    // None, [("B", "k", [])]) gives a node A without a key, holding one child B with the key "k".
    tables::LabelledNode node;
    node.label = pyapi::value_or_raise(bridge::to_text(pyapi::Borrowed(PyTuple_GetItem(item.get(), 0))));
    node.key = pyapi::value_or_raise(bridge::to_optional_text(pyapi::Borrowed(PyTuple_GetItem(item.get(), 1))));
    for (const pyapi::Ref& child :
         pyapi::value_or_raise(bridge::list_object_vec(pyapi::Borrowed(PyTuple_GetItem(item.get(), 2)))))
        node.children.push_back(labelled_node(child));
    return node;
}

// (roots, key): None, "ambiguous", or the labels from the root down.
pyapi::Ref run_unique_node_path(const Arguments& a) {
    std::vector<tables::LabelledNode> roots;
    for (const pyapi::Ref& root : pyapi::value_or_raise(bridge::list_object_vec(a.at(0))))
        roots.push_back(labelled_node(root));
    // The three answers stay distinguishable in Python: None for no match, a plain string for an
    // ambiguous key, and a list of labels for a unique one.
    tables::NodePathAnswer answer = tables::find_unique_node_path(roots, a.text(1));
    switch (answer.kind) {
    case tables::NodePathAnswer::Kind::None: return none();
    case tables::NodePathAnswer::Kind::Ambiguous: return to_py(std::string("ambiguous"));
    case tables::NodePathAnswer::Kind::Unique: break;
    }
    return to_py(answer.path);
}

// Pairs an operation name with its function. The name is a view, so it has to point at text that
// outlives the table, as the string literals below do.
struct SupportEntry {
    std::string_view name;
    pyapi::Ref (*run)(const Arguments&);
};

// The lookup takes the first entry whose name matches, so names must differ; their order has no
// effect. A new operation needs only a line here.
const SupportEntry support_entries[] = {
    {"soundness_gate", &run_soundness_gate},
    {"unique_node_path", &run_unique_node_path},
};

} // namespace

PyObject* support(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        // The size is checked first, so that reading item 0 below cannot run past an empty tuple.
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "support() needs an operation name");
        std::string name = pyapi::value_or_raise(bridge::to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        // The whole tuple goes to Arguments, whose index 0 is the item after the name. release()
        // hands the result's reference over to the interpreter.
        for (const SupportEntry& entry : support_entries)
            if (entry.name == name) return entry.run(Arguments(args)).release();
        pyapi::raise(PyExc_LookupError, "no support operation named " + name);
    });
}

} // namespace bridge_probe
