// The table path of the tables engine (CSV writer and sink, cell value texts, the attribute
// checks and the flat renderer), chosen by name.
#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/attribute_conformance.hpp"
#include "modeler/tables/cell_value_text.hpp"
#include "modeler/tables/csv_staged_file.hpp"
#include "modeler/tables/csv_writer.hpp"
#include "modeler/tables/element_display_label.hpp"
#include "modeler/tables/hierarchical_table_render.hpp"
#include "modeler/tables/table_csv_sink.hpp"
#include "modeler/tables/table_view_render.hpp"
#include "platform/log/tracing.hpp"
#include "pyapi/guard.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;
using namespace quarve::tables;

// The length is passed explicitly, so zero bytes inside the data and bytes that are not valid
// UTF-8 reach Python unchanged.
pyapi::Ref bytes_of(std::string_view bytes) {
    return pyapi::Ref::checked(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// Accepts bytes beside str so that a test can feed in content a Python str could not deliver, such
// as invalid UTF-8. The size is taken from the object, so a zero byte does not end the text early.
std::string bytes_or_text(pyapi::Borrowed object) {
    if (PyBytes_Check(object.get())) return std::string(PyBytes_AsString(object.get()), PyBytes_Size(object.get()));
    return pyapi::value_or_raise(to_text(object));
}

// (records): the bytes the writer gives for the records (lists of str or bytes), and the text
// of the first refused record or None.
pyapi::Ref run_write_records(const Arguments& a) {
    std::string out;
    // The callback collects the output in memory and reports success each time, so an error seen
    // below does not come from this output side.
    CsvWriter writer([&](std::string_view chunk) -> std::expected<void, std::string> {
        out.append(chunk);
        return {};
    });
    std::optional<std::string> error;
    // Writing goes on after a refused field or record, and the !error tests keep the first error
    // from being replaced. If the second and the fourth field are refused, the text of the second
    // is returned, together with whatever was written in total.
    for (const pyapi::Ref& record : pyapi::value_or_raise(list_object_vec(a.at(0)))) {
        for (const pyapi::Ref& field : pyapi::value_or_raise(list_object_vec(record)))
            if (auto written = writer.write_field(bytes_or_text(field)); !written && !error) error = written.error();
        if (auto ended = writer.end_record(); !ended && !error) error = ended.error();
    }
    // The flush has to come before out is read, as it is the writer's last chance to pass on what
    // it holds. Its own error counts only if none came earlier.
    if (auto flushed = writer.flush(); !flushed && !error) error = flushed.error();
    return tuple_of({bytes_of(out), to_py(error)});
}

// (column ids, {id: header}, level column, rows): a sink filled by hand as (level, {id: text})
// rows, turned into text; bytes are allowed as cell texts.
pyapi::Ref run_sink_text(const Arguments& a) {
    TableCsvSink sink = new_table_csv_sink();
    TableHeader header;
    for (const pyapi::Ref& id : pyapi::value_or_raise(list_object_vec(a.at(0))))
        header.column_ids.push_back(pyapi::value_or_raise(to_text(id)));
    // PyDict_Next hands out borrowed references through these variables and keeps its place in
    // position, which must be 0 at the start of a walk. The dict must not change while it is
    // walked.
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t position = 0;
    // A header text is stored under its id even if the id is not among column_ids; indexing
    // creates the descriptor, of which only the header text is set here.
    while (PyDict_Next(a.at(1).get(), &position, &key, &value))
        header.descriptors[pyapi::value_or_raise(to_text(pyapi::Borrowed(key)))].header =
            pyapi::value_or_raise(to_text(pyapi::Borrowed(value)));
    header.level_column = a.flag(2);
    // The header is written before the rows and is moved into the call, so it must be complete by
    // now.
    take(write_table_csv_header(sink, std::move(header)));
    for (const pyapi::Ref& item : pyapi::value_or_raise(list_object_vec(a.at(3)))) {
        TableRow row;
        // The level ends up in an unsigned 32-bit field, so tests are expected to pass values that
        // are not negative.
        row.level = static_cast<std::uint32_t>(
            pyapi::value_or_raise(to_int64(pyapi::Borrowed(PyTuple_GetItem(item.get(), 0)))));
        pyapi::Borrowed cells(PyTuple_GetItem(item.get(), 1));
        // Starts a new walk: position still holds the end of the previous dict, and without the
        // reset the cells of this row would be skipped or misread.
        position = 0;
        while (PyDict_Next(cells.get(), &position, &key, &value))
            row.cells[pyapi::value_or_raise(to_text(pyapi::Borrowed(key)))].text =
                bytes_or_text(pyapi::Borrowed(value));
        take(write_table_csv_row(sink, std::move(row)));
    }
    return to_py(take(finish_csv_text(std::move(sink))));
}

// (model, view path): the rendered CSV text (or None) and the notes the sink kept.
pyapi::Ref run_render(const Arguments& a) {
    // Looked up before rendering starts, so a model without a view library ends in a LookupError
    // and no sink is created.
    ViewDefinitions definitions = required_definitions(a, 0);
    TableCsvSink sink = new_table_csv_sink();
    take(render_table_view(a.as<Model>(0), definitions, a.text(1), sink));
    pyapi::Ref notes = pyapi::Ref::checked(PyList_New(0));
    // The notes are copied to Python while the sink still holds them; finish_csv_text below takes
    // the sink over.
    for (const ViewNote& note : sink.notes)
        if (PyList_Append(notes.get(), to_py(note.text).get()) != 0) throw pyapi::PythonErrorSet();
    std::optional<std::string> text = take(finish_csv_text(std::move(sink)));
    return tuple_of({to_py(text), notes});
}

// (model, view path, hierarchical): the CSV text (or None) and the events a subscriber taking INFO
// saw, each as (level, target, message, {field: value}).
pyapi::Ref run_profiled_render(const Arguments& a) {
    namespace tracing = platform::tracing;
    ViewDefinitions definitions = required_definitions(a, 0);
    TableCsvSink sink = new_table_csv_sink();
    // Shared ownership lets the recorded events be read after the subscriber has been taken out
    // again.
    auto capture = std::make_shared<tracing::CaptureSubscriber>(tracing::Level::Info);
    {
        // The inner block limits the recording to the render call. Converting the events and
        // finishing the text happen after it, so anything they log does not appear in the result.
        tracing::ScopedSubscriber installed(capture);
        if (a.flag(2))
            take(render_hierarchical_table_view(a.as<Model>(0), definitions, a.text(1), sink));
        else
            take(render_table_view(a.as<Model>(0), definitions, a.text(1), sink));
    }
    pyapi::Ref events = pyapi::Ref::checked(PyList_New(0));
    for (const tracing::Event& event : capture->events()) {
        pyapi::Ref fields = pyapi::Ref::checked(PyDict_New());
        for (const tracing::Field& field : event.fields) {
            // A field value can hold one of several types, and the visitor picks the conversion
            // for the one it finds. Unsigned 64-bit numbers go through the signed form, which
            // keeps values up to 9223372036854775807 as they are.
            pyapi::Ref value = std::visit(
                [](const auto& held) {
                    using T = std::decay_t<decltype(held)>;
                    if constexpr (std::is_same_v<T, std::uint64_t>) return to_py(static_cast<std::int64_t>(held));
                    else return to_py(held);
                },
                field.value);
            if (PyDict_SetItemString(fields.get(), field.name.c_str(), value.get()) != 0) throw pyapi::PythonErrorSet();
        }
        pyapi::Ref item = tuple_of({to_py(event.level), to_py(event.target), to_py(event.message), fields});
        if (PyList_Append(events.get(), item.get()) != 0) throw pyapi::PythonErrorSet();
    }
    std::optional<std::string> text = take(finish_csv_text(std::move(sink)));
    return tuple_of({to_py(text), events});
}

// Reduces each cell note to its message; an empty vector gives an empty list, not None.
pyapi::Ref notes_to_py(const std::vector<CellNote>& notes) {
    pyapi::Ref list = pyapi::Ref::checked(PyList_New(0));
    for (const CellNote& note : notes)
        if (PyList_Append(list.get(), to_py(note.message).get()) != 0) throw pyapi::PythonErrorSet();
    return list;
}

// Keeps "no list" apart from "a list without entries": an unset value becomes None, an empty
// vector becomes [].
pyapi::Ref texts_to_py(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return none();
    pyapi::Ref list = pyapi::Ref::checked(PyList_New(0));
    for (const std::string& text : *texts)
        if (PyList_Append(list.get(), to_py(text).get()) != 0) throw pyapi::PythonErrorSet();
    return list;
}

// (element, representation, text parameter, model): the value text item as a dict.
pyapi::Ref run_cell_value_text(const Arguments& a) {
    // None leaves the parameter unset, which is not the same as passing an empty text.
    std::optional<std::string> parameter;
    if (!a.at(2).is_none()) parameter = a.text(2);
    // The library and the compiler stay in local variables because cell_value_text is given views
    // of them; both must outlive that call.
    Stdlib stdlib = take(model_lib(a.as<Model>(3)));
    Compiler compiler = take(new_expression_compiler(100000, 1000));
    ValueTextItem item = take(cell_value_text(a.as<Element>(0), static_cast<ColRep>(a.integer(1)), parameter,
                                              stdlib.view(), compiler.view()));
    // The two enumerations go out as their numeric values, and the segments are reduced to their
    // count, so a test of this dict cannot see what a segment contains.
    return dict_of({{"text", to_py(item.text)},
                    {"elements", to_py(item.elements)},
                    {"segments", to_py(static_cast<std::int64_t>(item.segments.size()))},
                    {"notes", notes_to_py(item.notes)},
                    {"option_names", texts_to_py(item.option_names)},
                    {"option_qualified_names", texts_to_py(item.option_qualified_names)},
                    {"multi_valued", to_py(item.multi_valued)},
                    {"non_default_value", to_py(item.non_default_value)},
                    {"quantity_value", to_py(item.quantity_value)},
                    {"has_text", to_py(item.has_text)},
                    {"edit_candidate", to_py(item.edit_candidate)},
                    {"conformance", to_py(static_cast<std::int64_t>(item.conformance))},
                    {"value_kind", to_py(static_cast<std::int64_t>(item.value_kind))}});
}

// Works on a plain Python value, with no element or model involved, and returns the text together
// with the count that comes with it.
pyapi::Ref run_evaluated_value_text(const Arguments& a) {
    auto [text, count] = evaluated_value_text(a.at(0));
    return tuple_of({to_py(text), to_py(static_cast<std::int64_t>(count))});
}

pyapi::Ref run_inherited_multiplicity_kind(const Arguments& a) {
    // The set starts empty for each call, so ids gathered during one call cannot influence the
    // next.
    ElementIdSet visited;
    return to_py(static_cast<std::int64_t>(take(inherited_multiplicity_kind(a.as<Feature>(0), visited))));
}

pyapi::Ref run_check_value_conformance(const Arguments& a) {
    return to_py(static_cast<std::int64_t>(take(check_value_conformance(a.as<Feature>(0), a.at(1)))));
}

// (target, bytes): None, or the error text of a failed write.
pyapi::Ref run_write_file_staged(const Arguments& a) {
    // A failed write comes back as a text and is not raised, so a test can compare the message
    // directly. Success and failure are told apart by None.
    auto written = write_file_staged(a.text(0), bytes_or_text(a.at(1)));
    if (written) return none();
    return to_py(written.error().to_string());
}

// (element, label kind): (id, label, qualified text, (line, character) or None, note).
pyapi::Ref run_element_display_label(const Arguments& a) {
    ElementLabel entry = take(element_display_label(a.as<Element>(0), a.text(1)));
    // None stays in place when the label has no location; otherwise line and character form a pair
    // of their own inside the result, so the outer tuple has five items either way.
    pyapi::Ref location = none();
    if (entry.location)
        location = tuple_of({to_py(static_cast<std::int64_t>(*entry.location->start_line)),
                             to_py(static_cast<std::int64_t>(*entry.location->start_character))});
    return tuple_of({to_py(entry.id), to_py(entry.label), to_py(entry.qualified_text), location, to_py(entry.note)});
}

struct RenderEntry {
    std::string_view name;
    pyapi::Ref (*run)(const Arguments&);
};

// Operations that need a single expression are written in place as lambdas; the longer ones point
// to the functions above. The names are compared one by one in this order, so a repeated name
// would reach its first entry.
const RenderEntry render_entries[] = {
    {"write_records", &run_write_records},
    {"guard", [](const Arguments& a) { return to_py(csv_guard_formula(a.text(0))); }},
    {"file_bytes", [](const Arguments& a) { return bytes_of(csv_file_bytes(a.text(0), a.flag(1))); }},
    {"sink_text", &run_sink_text},
    {"write_file_staged", &run_write_file_staged},
    {"staged_temp_file_name", [](const Arguments&) { return to_py(staged_temp_file_name()); }},
    {"render", &run_render},
    {"profiled_render", &run_profiled_render},
    {"element_display_label", &run_element_display_label},
    {"cell_value_text", &run_cell_value_text},
    {"python_value_text", [](const Arguments& a) { return to_py(python_value_text(a.at(0))); }},
    {"evaluated_value_text", &run_evaluated_value_text},
    {"inherited_multiplicity_kind", &run_inherited_multiplicity_kind},
    {"check_value_conformance", &run_check_value_conformance},
};

} // namespace

// Entry point for the table operations. Everything runs inside guarded, including the reading of
// the name, so errors raised in an operation take the same way out as a missing or unknown name.
PyObject* render(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "render() needs an operation name");
        std::string name = pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        for (const RenderEntry& entry : render_entries)
            if (entry.name == name) return entry.run(Arguments(args)).release();
        pyapi::raise(PyExc_LookupError, "no render operation named " + name);
    });
}

} // namespace bridge_probe
