// The bridge's method calls, evaluations and result unpacking, chosen by name.
#include "modeler/bridge/editing_calls.hpp"
#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/model_queries.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/python_error.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;

// One row of the dispatch table. `run` is a plain function pointer, made from a lambda without
// captures, so a body can reach its inputs only through the `Arguments` it is given.
struct CallEntry {
    // Views a string literal made by the macro below, so the text stays valid for as long as the
    // program runs.
    std::string_view name;
    PyObject* (*run)(const Arguments&);
};

// Makes one row from a name and an expression. The expression lands inside a lambda whose
// parameter is `a`, so bodies must use exactly that name, and `finish` turns its result into the
// returned pointer. `#name` spells the lookup string: `PROBE_CALL(model_packages, ...)` is found
// as "model_packages". Commas in a body must stand within parentheses, or the preprocessor takes
// them for more macro arguments. The trailing comma belongs to the macro, which is why the rows
// below follow one another without separators.
#define PROBE_CALL(name, body) CallEntry{#name, [](const Arguments& a) -> PyObject* { return finish(body); }},
// Pastes `try_cast_` onto `snake`, so one list entry yields both the lookup string and the
// function called. Argument 0 is first cast to `Element`; an object refused there never reaches
// the downcast.
#define PROBE_DOWNCAST_ENTRY(snake, Class) PROBE_CALL(try_cast_##snake, try_cast_##snake(a.as<Element>(0)))

// Positions are counted after the operation name. `a.as` gives a borrowed typed view, `a.owned`
// gives a wrapper for calls that need one of their own, and `a.at` passes the Python object on
// unconverted. C++ leaves open the order in which the arguments of one call are evaluated, so when
// two of them are bad, either error may be the one raised. Arguments beyond those a row reads are
// ignored.
const CallEntry call_entries[] = {
    PROBE_CALL(new_expression_compiler, new_expression_compiler(a.integer(0), a.integer(1))) PROBE_CALL(
        compiler_evaluate, compiler_evaluate(a.as<Compiler>(0), a.as<Expression>(1), a.as<Stdlib>(2)))
        PROBE_CALL(eval_this_evaluate, eval_this_evaluate(a.as<Compiler>(0), a.as<Expression>(1))) PROBE_CALL(
            eval_this_evaluate_string, eval_this_evaluate_string(a.as<Compiler>(0), a.as<Expression>(1)))
            PROBE_CALL(eval_this_evaluate_float, eval_this_evaluate_float(a.as<Compiler>(0), a.as<Expression>(1)))
                PROBE_CALL(eval_this_evaluate_integer,
                           eval_this_evaluate_integer(a.as<Compiler>(0), a.as<Expression>(1)))
                    PROBE_CALL(eval_this_evaluate_filter,
                               eval_this_evaluate_filter(a.as<Compiler>(0), a.as<Element>(1), a.as<Expression>(2),
                                                         a.as<Stdlib>(3)))
                        PROBE_CALL(compiler_evaluate_feature,
                                   compiler_evaluate_feature(a.as<Compiler>(0), a.as<Feature>(1), a.at(2)))
                            PROBE_CALL(set_scope_kwarg,
                                       set_scope_kwarg(a.at(0), a.at(1))) PROBE_CALL(model_view_usages,
                                                                                     model_view_usages(a.as<Model>(0)))
                                PROBE_CALL(model_packages, model_packages(a.as<Model>(0))) PROBE_CALL(
                                    model_nodes_raw, model_nodes_raw(a.as<Model>(0), a.at(1), a.at(2)))
                                    QUARVE_BRIDGE_DOWNCASTS(PROBE_DOWNCAST_ENTRY) PROBE_CALL(
                                        element_isinstance_definition, element_isinstance_definition(a.as<Element>(0)))
                                        PROBE_CALL(namespace_body_append_owned_connection_usage,
                                                   namespace_body_append_owned_connection_usage(a.at(0)))
                                            PROBE_CALL(namespace_body_append_owned_metadata_usage,
                                                       namespace_body_append_owned_metadata_usage(a.at(0)))
                                                PROBE_CALL(heritage_append_feature_typing,
                                                           heritage_append_feature_typing(
                                                               a.as<Heritage>(0), a.owned<MetadataDefinition>(1)))
                                                    PROBE_CALL(connector_ends_append,
                                                               connector_ends_append(a.as<ConnectorAsUsageEnds>(
                                                                   0))) PROBE_CALL(namespace_body_remove_element,
                                                                                   namespace_body_remove_element(
                                                                                       a.at(0), a.owned<Element>(1)))
                                                        PROBE_CALL(namespace_get_member,
                                                                   namespace_get_member(a.as<Namespace>(0), a.text(1)))
                                                            PROBE_CALL(
                                                                document_segment_from_node_field,
                                                                document_segment_from_node_field(
                                                                    a.owned<AstNode>(0), a.text(1), a.integer(2)))
                                                                PROBE_CALL(collect_element_vec,
                                                                           collect_element_vec(a.as<LazyIterator>(0)))
                                                                    PROBE_CALL(collect_feature_vec,
                                                                               collect_feature_vec(a.as<LazyIterator>(
                                                                                   0))) PROBE_CALL(object_str,
                                                                                                   object_str(a.at(0)))
                                                                        PROBE_CALL(
                                                                            call_str_method,
                                                                            call_str_method(a.at(
                                                                                0))) PROBE_CALL(feature_set_is_end,
                                                                                                feature_set_is_end(
                                                                                                    a.as<Feature>(0)))
                                                                            PROBE_CALL(
                                                                                py_objects_equal,
                                                                                py_objects_equal(a.at(0), a.at(1)))
                                                                                PROBE_CALL(
                                                                                    extract_value_and_report,
                                                                                    extract_value_and_report(a.at(0)))
                                                                                    PROBE_CALL(
                                                                                        extract_model_and_diagnostics,
                                                                                        extract_model_and_diagnostics(
                                                                                            a.at(0)))};

#undef PROBE_DOWNCAST_ENTRY
#undef PROBE_CALL

} // namespace

// Python calls this as `call(name, ...)`. The whole tuple is handed to the chosen row, since
// `Arguments` itself skips the name. The work runs inside `guarded` because failures leave the
// lambda as C++ exceptions, which must not travel into the interpreter's C code.
PyObject* call(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        // Must come before item 0 is read: an empty tuple has no name to fetch and is answered
        // with a TypeError.
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "call() needs an operation name");
        // The tuple item is a borrowed reference, so nothing has to be released here. A name that
        // cannot be converted raises before any row is compared.
        std::string name = pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        // Names must match whole and in case. The first match runs and returns at once, so a
        // second row with the same name would never be reached.
        for (const CallEntry& entry : call_entries)
            if (entry.name == name) return entry.run(Arguments(args));
        // Reached only when no row matched. `raise` does not come back, so the lambda needs no
        // return statement after it.
        pyapi::raise(PyExc_LookupError, "no bridge operation named " + name);
    });
}

} // namespace bridge_probe
