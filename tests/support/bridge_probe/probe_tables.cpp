// The view lookup, expose and filter, diagnostics and settings of the tables engine, and the
// tables error, chosen by name.
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/model_diagnostics.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/view_definitions.hpp"
#include "modeler/tables/view_settings.hpp"
#include "modeler/tables/tables_error.hpp"
#include "platform/log/tracing.hpp"
#include "pyapi/guard.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <memory>
#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;
using namespace quarve::tables;
namespace tracing = platform::tracing;

// Gives one dict entry per definition, keyed by the member's own name. A member added to
// ViewDefinitions stays invisible to the tests until it gets a line here.
pyapi::Ref definitions_to_py(const ViewDefinitions& d) {
    return dict_of({{"library_url", to_py(d.library_url)},
                    {"table_view", to_py(d.table_view)},
                    {"hierarchical_table_view", to_py(d.hierarchical_table_view)},
                    {"matrix_view", to_py(d.matrix_view)},
                    {"editable_matrix_view", to_py(d.editable_matrix_view)},
                    {"connection_matrix_view", to_py(d.connection_matrix_view)},
                    {"allocation_matrix_view", to_py(d.allocation_matrix_view)},
                    {"requirement_matrix_view", to_py(d.requirement_matrix_view)},
                    {"row_view", to_py(d.row_view)},
                    {"column_view", to_py(d.column_view)},
                    {"cell_view", to_py(d.cell_view)},
                    {"hierarchical_column", to_py(d.hierarchical_column)}});
}

// The model's library definitions when the argument is a model; None stands for "no library".
std::optional<ViewDefinitions> definitions_from(const Arguments& a, Py_ssize_t index) {
    // Two cases end in an empty optional: the argument is None, or the lookup in the given model
    // finds no library. Callers turn both into a null pointer.
    if (a.at(index).is_none()) return std::nullopt;
    return take(find_view_definitions(a.as<Model>(index)));
}

// Gives the enum's number, or None for an empty optional. A kind numbered 0 therefore stays
// distinct from no kind at all.
template <class T>
pyapi::Ref kind_to_py(const std::optional<T>& kind) {
    return kind ? to_py(static_cast<std::int64_t>(*kind)) : none();
}

// Builds the keys common to both sorts of diagnostic and then adds those in `more`. A key in
// `more` that repeats a common one would replace its value.
pyapi::Ref diagnostic_record_to_py(const DiagnosticRecord& r,
                                   std::initializer_list<std::pair<const char*, pyapi::Ref>> more) {
    pyapi::Ref location = none();
    // The location becomes one (uri, line, col) tuple or None as a whole. The end line and end
    // column are separate keys, and each can be None by itself.
    if (r.location) {
        pyapi::Ref uri = to_py(r.location->uri);
        pyapi::Ref line = to_py(static_cast<std::int64_t>(r.location->line));
        pyapi::Ref col = to_py(static_cast<std::int64_t>(r.location->col));
        location = tuple_of({uri, line, col});
    }
    pyapi::Ref dict = dict_of({{"message", to_py(r.message)},
                               {"full_message", to_py(r.full_message)},
                               {"location", std::move(location)},
                               {"end_line", r.end_line ? to_py(static_cast<std::int64_t>(*r.end_line)) : none()},
                               {"end_col", r.end_col ? to_py(static_cast<std::int64_t>(*r.end_col)) : none()},
                               {"severity", to_py(r.severity)}});
    // PyDict_SetItemString takes its own reference, so the pairs in `more` keep theirs and release
    // them as usual.
    for (const auto& [key, value] : more)
        if (PyDict_SetItemString(dict.get(), key, value.get()) != 0) throw pyapi::PythonErrorSet();
    return dict;
}

// Runs the filter step with a capturing subscriber; the optional fourth argument is the most
// verbose level it takes (0 error … 4 trace).
pyapi::Ref filter_with_events(const Arguments& a) {
    // size() is compared with 3 because the usage, the elements and the library hold indexes 0 to
    // 2. A level of 0 keeps errors alone; without the argument everything down to trace is kept.
    auto level = a.size() > 3 ? static_cast<tracing::Level>(a.integer(3)) : tracing::Level::Trace;
    auto capture = std::make_shared<tracing::CaptureSubscriber>(level);
    // Declared outside the block so that the outcome outlives the subscriber's scope.
    FilterOutcome outcome;
    {
        tracing::ScopedSubscriber installed(capture);
        // The arguments are converted while the subscriber is installed, so an event logged by a
        // conversion would be captured too. A failure in a conversion or in the filter raises from
        // here, and the captured events are then lost.
        outcome = take(evaluate_view_filter(
            a.as<ViewUsage>(0), pyapi::value_or_raise(element_vec_from_sequence(a.at(1))), a.as<Stdlib>(2)));
    }
    // Each event becomes (level number, target, message), in the order of capture.
    pyapi::Ref events = pyapi::Ref::checked(PyList_New(0));
    for (const tracing::Event& event : capture->events()) {
        pyapi::Ref item =
            tuple_of({to_py(static_cast<std::int64_t>(event.level)), to_py(event.target), to_py(event.message)});
        if (PyList_Append(events.get(), item.get()) != 0) throw pyapi::PythonErrorSet();
    }
    // The answer is (kept elements, error count, events). Errors counted by the filter are thus
    // part of a normal result and do not raise.
    return tuple_of({to_py(outcome.kept), to_py(static_cast<std::int64_t>(outcome.error_count)), events});
}

// Works in two passes: the first copies the Python tuples into native vectors, the second builds
// the keys over them.
pyapi::Ref column_order(const Arguments& a) {
    // Columns come as (name, id or None, is_tree_column) tuples.
    pyapi::Ref columns = pyapi::value_or_raise(builtin_list(a.at(1)));
    std::vector<std::string> texts;
    std::vector<std::optional<std::string>> ids;
    std::vector<bool> trees;
    for (Py_ssize_t i = 0; i < PyList_Size(columns.get()); ++i) {
        PyObject* column = PyList_GetItem(columns.get(), i);
        texts.push_back(pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(column, 0)))));
        ids.push_back(pyapi::value_or_raise(to_optional_text(pyapi::Borrowed(PyTuple_GetItem(column, 1)))));
        trees.push_back(pyapi::value_or_raise(to_bool(pyapi::Borrowed(PyTuple_GetItem(column, 2)))));
    }
    // The ids are handed on as views into the `ids` vector. They are taken only once that vector
    // has its final size, because growing it could move the strings and leave earlier views
    // dangling.
    std::vector<ColumnOrderKey> keys;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::optional<std::string_view> id;
        // A column without an id keeps an empty optional. An id that is an empty string is still a
        // present id, just with an empty view.
        if (ids[i]) id = *ids[i];
        keys.push_back({texts[i], id, trees[i]});
    }
    // The vectors above must live until this call returns, since the keys lean on them.
    auto order = take(read_column_order(a.as<Type>(0), keys));
    // An absent order comes back as None, which differs from an order that is an empty list.
    return order ? to_py(*order) : none();
}

// A tables error built from its variant name and payload, for the message and boundary tests.
TablesError make_tables_error(const Arguments& a) {
    using E = TablesError;
    // The variant sits at index 0 and its payload starts at 1. In ("raise_tables_error",
    // "ViewNotFound", "x"), text(0) is "ViewNotFound" and text(1) is "x".
    std::string variant = a.text(0);
    // The payload is read only inside the branch that matches. A variant without payload, such as
    // LoadAborted, therefore needs no further arguments.
    auto text = [&](Py_ssize_t i) { return a.text(i); };
    // Counts arrive as signed integers and are reinterpreted as unsigned: 2 stays 2, but -1 would
    // become 2^64-1.
    auto count = [&](Py_ssize_t i) { return static_cast<std::uint64_t>(a.integer(i)); };
    if (variant == "Python") {
        // PyErr_SetRaisedException steals the reference it gets, so it is given a new one rather
        // than the one the argument tuple holds. The exception is made the current one because
        // fetch() reads it from there.
        PyErr_SetRaisedException(a.at(1).new_ref().release());
        return E(pyapi::PythonError::fetch());
    }
    if (variant == "Internal") return E::internal(text(1));
    if (variant == "Message") return E(E::Message{text(1)});
    if (variant == "Notice") return E(E::Notice{text(1)});
    // The payload is an errno number, not a text; 2, for instance, is ENOENT on Linux.
    if (variant == "Io") return E(E::Io{platform::IoError::from_errno(static_cast<int>(a.integer(1)))});
    if (variant == "ModelHasErrors") return E(E::ModelHasErrors{text(1)});
    // The text comes first and the count second, here and for HierarchicalRootCount.
    if (variant == "EditableMatrixCellType") return E(E::EditableMatrixCellType{text(1), count(2)});
    if (variant == "HierarchicalRootCount") return E(E::HierarchicalRootCount{text(1), count(2)});
    if (variant == "ViewNotFound") return E(E::ViewNotFound{text(1)});
    if (variant == "ColumnChain") return E(E::ColumnChain{text(1)});
    if (variant == "CellNotResolved") return E(E::CellNotResolved{text(1)});
    if (variant == "RowNotResolved") return E(E::RowNotResolved{text(1)});
    // Needs three texts: the first stands alone and the other two form a pair.
    if (variant == "Reported") return E(E::Reported{text(1), std::pair{text(2), text(3)}});
    if (variant == "ModelChangedOnDisk") return E(E::ModelChangedOnDisk{});
    if (variant == "RowsOutOfDate") return E(E::RowsOutOfDate{});
    if (variant == "ModelAdvanced") return E(E::ModelAdvanced{text(1)});
    if (variant == "EditNotWritten") return E(E::EditNotWritten{text(1)});
    if (variant == "LoadAborted") return E(E::LoadAborted{});
    if (variant == "StreamSinkClosed") return E(E::StreamSinkClosed{});
    // Reached only when no name matched. The comparison is exact, so a different case of a letter
    // also ends here.
    pyapi::raise(PyExc_LookupError, "no tables error variant named " + variant);
}

// None means that the lookup worked but found no library; a failed lookup raises through take().
pyapi::Ref run_find_view_definitions(const Arguments& a) {
    auto found = take(find_view_definitions(a.as<Model>(0)));
    return found ? definitions_to_py(*found) : none();
}

// Lists (usage, kind number) pairs in the order the enumeration gives them. The list takes its own
// reference to each pair, so `item` can go at the end of each round.
pyapi::Ref run_enumerate_views(const Arguments& a) {
    pyapi::Ref listed = pyapi::Ref::checked(PyList_New(0));
    for (const auto& [usage, kind] : take(enumerate_views(a.as<Model>(0)))) {
        pyapi::Ref item = tuple_of({usage.object(), to_py(static_cast<std::int64_t>(kind))});
        if (PyList_Append(listed.get(), item.get()) != 0) throw pyapi::PythonErrorSet();
    }
    return listed;
}

// The pointer refers to the local optional, which therefore has to be a named variable that lives
// through the call. Null stands for no library, and the answer may itself be None.
pyapi::Ref run_classify_view_usage(const Arguments& a) {
    auto definitions = definitions_from(a, 1);
    return kind_to_py(take(classify_view_usage(a.as<ViewUsage>(0), definitions ? &*definitions : nullptr)));
}

// Takes its definitions as the usage version does, but the kind is not optional here: the answer
// is a number whenever the call succeeds.
pyapi::Ref run_view_type_from_definitions(const Arguments& a) {
    auto definitions = definitions_from(a, 1);
    auto kind = take(view_type_from_definitions(a.as<Type>(0), definitions ? &*definitions : nullptr));
    return to_py(static_cast<std::int64_t>(kind));
}

// The definitions are handed over by reference, so this operation goes through
// required_definitions and has no null case. The three parts come back in the order row, column,
// cell.
pyapi::Ref run_read_matrix_view_parts(const Arguments& a) {
    auto parts = take(read_matrix_view_parts(a.as<ViewUsage>(0), a.text(1), required_definitions(a, 2)));
    return tuple_of({parts.row_view.object(), parts.column_view.object(), parts.cell_view.object()});
}

pyapi::Ref run_expand_features_and_heritage(const Arguments& a) {
    // The set starts empty and is filled by the call, with the two flags passed on in argument
    // order. It is then moved from, as into_elements() is called on an rvalue, and must not be
    // used again.
    ExposedSet set;
    take(expand_features_and_heritage(a.as<Type>(0), set, a.flag(1), a.flag(2)));
    return to_py(std::move(set).into_elements());
}

pyapi::Ref run_append_chain_or_single(const Arguments& a) {
    // The whole sequence is converted before the call, so a bad item raises while the heritage is
    // still untouched.
    auto chain = pyapi::value_or_raise(vec_from_sequence<kinds::Wrapper<Feature>>(a.at(1)));
    take(append_chain_or_single(a.as<Heritage>(0), chain));
    return none();
}

// Adds the path and the stage number to the common keys. The vector of references becomes a Python
// list through the to_py overload for vectors.
pyapi::Ref run_collect_model_diagnostics(const Arguments& a) {
    std::vector<pyapi::Ref> records;
    for (const ModelDiagnostic& d : collect_model_diagnostics(a.as<Diagnostics>(0), a.flag(1))) {
        records.push_back(diagnostic_record_to_py(
            d, {{"path", to_py(d.path)}, {"stage", to_py(static_cast<std::int64_t>(d.stage))}}));
    }
    return to_py(records);
}

// Passes no further keys, so each dict has just the six common ones.
pyapi::Ref run_collect_diagnostic_records(const Arguments& a) {
    std::vector<pyapi::Ref> records;
    for (const DiagnosticRecord& d : collect_diagnostic_records(a.as<Diagnostics>(0), a.flag(1)))
        records.push_back(diagnostic_record_to_py(d, {}));
    return to_py(records);
}

// Keeps the two groups apart as (heritage, features) instead of joining them in one list.
pyapi::Ref run_owned_features_of(const Arguments& a) {
    auto owned = take(owned_features_of(a.as<Type>(0)));
    pyapi::Ref heritage = to_py(owned.heritage);
    pyapi::Ref features = to_py(owned.features);
    return tuple_of({heritage, features});
}

// Has no return statement because it ends in a raise. An unknown variant name also raises, but as
// the LookupError of make_tables_error.
pyapi::Ref run_raise_tables_error(const Arguments& a) { tables_error_into_pyerr(make_tables_error(a)).raise(); }

// The function pointer takes both the named functions and the lambdas of the macro below, because
// a lambda that captures nothing converts to a plain function pointer.
struct TablesEntry {
    std::string_view name;
    pyapi::Ref (*run)(const Arguments&);
};

// Entries whose body is one expression over the arguments `a`.
#define PROBE_TABLES(name, body)                                                                                       \
    TablesEntry {                                                                                                      \
#name, []([[maybe_unused]] const Arguments& a) -> pyapi::Ref { return body; }                                  \
    }

// The macro turns its first argument into the operation name, so PROBE_TABLES(type_specializes, …)
// answers to "type_specializes". Commas in a body must stand inside parentheses, or the
// preprocessor would read them as further macro arguments. Names must differ, since the first
// match wins.
const TablesEntry tables_entries[] = {
    {"find_view_definitions", &run_find_view_definitions},
    {"enumerate_views", &run_enumerate_views},
    {"classify_view_usage", &run_classify_view_usage},
    {"view_type_from_definitions", &run_view_type_from_definitions},
    PROBE_TABLES(type_specializes, to_py(take(type_specializes(a.as<Type>(0), a.as<Element>(1))))),
    PROBE_TABLES(find_view_by_path, to_py(take(find_view_by_path(a.as<Model>(0), a.text(1))))),
    {"read_matrix_view_parts", &run_read_matrix_view_parts},
    PROBE_TABLES(collect_exposed_elements,
                 to_py(take(collect_exposed_elements(a.as<ViewUsage>(0), a.flag(1), a.flag(2), a.flag(3))))),
    {"expand_features_and_heritage", &run_expand_features_and_heritage},
    {"evaluate_view_filter", &filter_with_events},
    PROBE_TABLES(resolve_namespace_expression, to_py(take(resolve_namespace_expression(a.as<Element>(0), a.text(1))))),
    PROBE_TABLES(element_name_texts, to_py(take(element_name_texts(a.as<Element>(0))))),
    {"append_chain_or_single", &run_append_chain_or_single},
    {"collect_model_diagnostics", &run_collect_model_diagnostics},
    {"collect_diagnostic_records", &run_collect_diagnostic_records},
    PROBE_TABLES(evaluate_expression, to_py(take(evaluate_expression(a.as<Type>(0), a.text(1))))),
    PROBE_TABLES(read_view_text_setting, to_py(take(read_view_text_setting(a.as<Type>(0), a.text(1))))),
    PROBE_TABLES(read_attribute_text, to_py(take(read_attribute_text(a.as<AttributeUsage>(0))))),
    PROBE_TABLES(read_column_text_setting, to_py(take(read_column_text_setting(a.as<Namespace>(0), a.text(1))))),
    {"read_column_order", &column_order},
    PROBE_TABLES(read_max_row_height, to_py(static_cast<std::int64_t>(take(read_max_row_height(a.as<Type>(0)))))),
    PROBE_TABLES(table_view_column_views, to_py(take(table_view_column_views(required_definitions(a, 0))))),
    PROBE_TABLES(unknown_view_label, to_py(unknown_view_label())),
    PROBE_TABLES(qualified_name_text, to_py(qualified_name_text(a.owned<QualifiedName>(0)))),
    {"owned_features_of", &run_owned_features_of},
    PROBE_TABLES(tables_error_message, to_py(tables_error_display(make_tables_error(a)))),
    {"raise_tables_error", &run_raise_tables_error},
};

#undef PROBE_TABLES

} // namespace

PyObject* tables(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        // An empty call is refused here, before item 0 is read. The checks on the operation's own
        // arguments happen later, inside its function.
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "tables() needs an operation name");
        std::string name = pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        // Arguments is built only for the matching entry, and the operation's result is released
        // to the interpreter as a new reference.
        for (const TablesEntry& entry : tables_entries)
            if (entry.name == name) return entry.run(Arguments(args)).release();
        pyapi::raise(PyExc_LookupError, "no tables operation named " + name);
    });
}

} // namespace bridge_probe
