// The matrix views of the tables engine, chosen by name: axes, traceability, cell view trial,
// assembly with notes, and CSV output.
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/csv_writer.hpp"
#include "modeler/tables/editable_matrix.hpp"
#include "modeler/tables/matrix_assembly.hpp"
#include "modeler/tables/matrix_axes.hpp"
#include "modeler/tables/matrix_cell_types.hpp"
#include "modeler/tables/matrix_csv.hpp"
#include "modeler/tables/matrix_population.hpp"
#include "modeler/tables/matrix_traceability.hpp"
#include "pyapi/guard.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_notes.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <algorithm>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;
using namespace quarve::tables;

// Converts a Python sequence to typed elements; a failed conversion leaves as a Python exception
// through take, so callers get a complete vector or none.
std::vector<Element> elements_from(pyapi::Borrowed sequence) {
    return take(vec_from_sequence<kinds::Wrapper<Element>>(sequence));
}

// (id, label, qualified name, start (line, character) or None, note or None)
pyapi::Ref axis_to_py(const MatrixAxisElement& axis) {
    pyapi::Ref location =
        axis.location
            ? tuple_of({count_to_py(*axis.location->start_line), count_to_py(*axis.location->start_character)})
            : none();
    return tuple_of({to_py(axis.id), to_py(axis.label), to_py(axis.qualified_text), location, to_py(axis.note)});
}

pyapi::Ref axes_to_py(const std::vector<MatrixAxisElement>& axes) {
    std::vector<pyapi::Ref> items;
    for (const MatrixAxisElement& axis : axes)
        items.push_back(axis_to_py(axis));
    return to_py(items);
}

// Takes the dict by value and gives it back, so a loop can write dict = set_item(std::move(dict),
// ...) and still own it afterwards. PyDict_SetItem takes its own references to key and value, so
// temporaries may be passed for both.
pyapi::Ref set_item(pyapi::Ref dict, const pyapi::Ref& key, const pyapi::Ref& value) {
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) throw pyapi::PythonErrorSet();
    return dict;
}

// Flattens the row-to-column nesting into one dict keyed by (row id, column id). A row "r1" with
// cells in "c1" and "c2" gives the keys ("r1", "c1") and ("r1", "c2"), while a row with no cells
// leaves no trace in the result.
pyapi::Ref cells_to_py(const MatrixCellRows& rows) {
    pyapi::Ref dict = pyapi::Ref::checked(PyDict_New());
    for (const auto& [row, columns] : rows)
        for (const auto& [column, cell] : columns) {
            std::vector<pyapi::Ref> connections;
            // A connection's location is reduced to whether there is one; the position itself is
            // not reported.
            for (const MatrixCellConnection& connection : cell.connections)
                connections.push_back(tuple_of(
                    {to_py(connection.connection_id), to_py(connection.kind), to_py(connection.location.has_value())}));
            dict = set_item(std::move(dict), tuple_of({to_py(row), to_py(column)}),
                            tuple_of({to_py(cell.mark), to_py(connections), to_py(cell.weak_only),
                                      to_py(cell.non_requirement_derivation)}));
        }
    return dict;
}

// None for a read-only matrix; else the cell type id, the root ids of the usage tree and the ids
// of the element map, sorted.
pyapi::Ref context_to_py(const std::optional<EditableMatrixContext>& context) {
    if (!context) return none();
    std::vector<std::string> roots;
    // The loop reads the ids of the top-level nodes and does not descend into the tree.
    for (const FeatureTreeNode& node : *context->usage_tree)
        roots.push_back(node.id);
    std::vector<std::string> elements;
    for (const auto& [id, element] : context->elements)
        elements.push_back(id);
    // Sorting makes the list independent of the order in which the element map is walked.
    std::ranges::sort(elements);
    return dict_of({{"cell_type", to_py(context->cell_type_id)}, {"roots", to_py(roots)}, {"elements", to_py(elements)}});
}

// Gives the parts of a rendered matrix under fixed keys. The context is not among them, since it
// belongs to the populated matrix and is added by populated_to_py.
pyapi::Ref matrix_to_py(const RenderedMatrix& matrix) {
    return dict_of({{"rows", axes_to_py(matrix.rows)},
                    {"columns", axes_to_py(matrix.columns)},
                    {"notes", view_notes_to_py(matrix.notes)},
                    {"cells", cells_to_py(matrix.cells)},
                    {"allowed", tuple_of({to_py(matrix.allowed_kinds[0]), to_py(matrix.allowed_kinds[1]),
                                          to_py(matrix.allowed_kinds[2])})},
                    {"vertical_column_names", to_py(matrix.vertical_column_names)},
                    {"direction", to_py(matrix.direction)}});
}

// Both populating operations go through here, so they share the model at index 0 and the view path
// at index 1; their own arguments start at 2.
PopulatedMatrix populated(const Arguments& a) { return take(populate_matrix(a.as<Model>(0), a.text(1), nullptr)); }

// Extends the dict of matrix_to_py with "context". The key is present for a read-only matrix too,
// with None as its value.
pyapi::Ref populated_to_py(const PopulatedMatrix& populated) {
    pyapi::Ref dict = matrix_to_py(populated.matrix);
    if (PyDict_SetItemString(dict.get(), "context", context_to_py(populated.context).get()) != 0)
        throw pyapi::PythonErrorSet();
    return dict;
}

// Raises OSError(errno, message, path) or the kind's OSError without a number.
[[noreturn]] void raise_io_error(const ::platform::IoError& error, const std::string& path) {
    // With no system error number the first argument is None, and the exception then stays a plain
    // OSError.
    pyapi::Ref code = error.raw_os_error() ? count_to_py(static_cast<std::uint64_t>(*error.raw_os_error())) : none();
    pyapi::Ref arguments = tuple_of({code, to_py(error.to_string()), to_py(path)});
    // Calling OSError with a number lets Python pick the subclass: ENOENT, for example, creates a
    // FileNotFoundError. That is why the next line takes the type from the created object and does
    // not pass PyExc_OSError.
    pyapi::Ref exception = pyapi::Ref::checked(PyObject_Call(PyExc_OSError, arguments.get(), nullptr));
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.get())), exception.get());
    // The Python error is already set at this point; the C++ exception only carries control out to
    // the guard.
    throw pyapi::PythonErrorSet();
}

// Shared by the operation on a populated matrix and the one on a matrix built by hand, so both
// report a failed write as the same OSError with the path in it.
pyapi::Ref write_csv(const RenderedMatrix& matrix, const std::string& path, bool bom) {
    auto written = write_matrix_csv(matrix, path, bom);
    if (!written) raise_io_error(written.error(), path);
    return to_py(*written);
}

// (rows [(id, label)], columns [(id, label)], cells [(row id, column id)], direction, path, bom)
pyapi::Ref run_write_csv(const Arguments& a) {
    // The matrix is put together from plain lists, so the CSV writer can be tried without a model
    // or a view.
    RenderedMatrix matrix;
    auto axis = [](pyapi::Borrowed sequence) {
        std::vector<MatrixAxisElement> axes;
        for (const pyapi::Ref& item : take(vec_from_sequence<kinds::Object>(sequence))) {
            auto parts = take(vec_from_sequence<kinds::Text>(item));
            // The label also serves as the qualified text: ("r1", "Wheel") becomes id "r1", label
            // "Wheel" and qualified text "Wheel", with no location and no note. An item with fewer
            // than two texts makes at() throw.
            axes.push_back({parts.at(0), parts.at(1), parts.at(1), std::nullopt, std::nullopt});
        }
        return axes;
    };
    matrix.rows = axis(a.at(0));
    matrix.columns = axis(a.at(1));
    // The direction must be set before the cells are filled, because each cell's mark is derived
    // from it below.
    matrix.direction = static_cast<MatrixDirection>(a.integer(3));
    for (const pyapi::Ref& item : take(vec_from_sequence<kinds::Object>(a.at(2)))) {
        auto ids = take(vec_from_sequence<kinds::Text>(item));
        // Indexing creates the row and the column entry on first use. A pair listed twice ends up
        // as one cell, since the second assignment writes the same content. The ids are not
        // compared with the axes here.
        matrix.cells[ids.at(0)][ids.at(1)] =
            MatrixCell{std::string(matrix_direction_mark(matrix.direction)), {}, false, false};
    }
    return write_csv(matrix, a.text(4), a.flag(5));
}

// (cell elements, row elements, column elements, direction, show weak, ports transparent)
pyapi::Ref run_find_traceability(const Arguments& a) {
    // Both axes are labelled by "name" and must exist before the search, which receives them along
    // with the cell elements.
    auto rows = take(build_axis_elements(elements_from(a.at(1)), "name"));
    auto columns = take(build_axis_elements(elements_from(a.at(2)), "name"));
    auto direction = static_cast<MatrixDirection>(a.integer(3));
    auto index =
        take(find_traceability(elements_from(a.at(0)), rows, columns, direction, a.flag(4), a.flag(5), nullptr));
    // These are the records per (row id, column id) as the search found them, each with its own
    // weak flag. The "grid" entry below is arranged from the same index and has one weak_only flag
    // for the whole cell, so a test can compare the two stages.
    pyapi::Ref cells = pyapi::Ref::checked(PyDict_New());
    for (const auto& [key, records] : index.cells) {
        std::vector<pyapi::Ref> items;
        for (const CellConnection& record : records)
            items.push_back(tuple_of({to_py(record.connection_id), to_py(record.kind), to_py(record.weak),
                                      to_py(record.non_requirement_derivation)}));
        cells = set_item(std::move(cells), tuple_of({to_py(key.first), to_py(key.second)}), to_py(items));
    }
    std::vector<std::string> connections;
    for (const auto& [id, element] : index.connections)
        connections.push_back(id);
    // The ids come from walking a map, so they are sorted to give tests a fixed order.
    std::ranges::sort(connections);
    MatrixCellGrid grid = arrange_matrix_cells(index, direction);
    // Turns a set of (row id, column id) pairs into a list of tuples, in the order the set yields
    // them.
    auto pairs = [](const IdPairSet& set) {
        std::vector<pyapi::Ref> items;
        for (const auto& [row, column] : set)
            items.push_back(tuple_of({to_py(row), to_py(column)}));
        return to_py(items);
    };
    return dict_of({{"cells", std::move(cells)},
                    {"connections", to_py(connections)},
                    {"grid", cells_to_py(grid.rows)},
                    {"multi", pairs(grid.multi_connection_cells)},
                    {"non_requirement", pairs(grid.non_requirement_derivation_cells)}});
}

// (cell view, model, namespace id or None) -> (allowed triple, (name, flag) or None, warnings)
pyapi::Ref run_allowed_cell_types(const Arguments& a) {
    // The text is owned here because the call below receives a string_view into it; the string has
    // to live until that call returns.
    std::optional<std::string> id;
    if (!a.at(2).is_none()) id = a.text(2);
    auto lib = take(model_lib(a.as<Model>(1)));
    AllowedCellTypes allowed;
    // The result is assigned from inside the captured body, so allowed is declared outside it. If
    // the call fails, take throws through the capture and no warnings are returned.
    std::vector<std::string> warnings = capture_events(platform::tracing::Level::Warn, [&] {
        allowed = take(determine_allowed_cell_types(a.as<ViewUsage>(0), a.as<Model>(1), lib.view(),
                                                    id ? std::optional<std::string_view>(*id) : std::nullopt,
                                                    nullptr));
    });
    // None here means that no hidden namespace was reported, whatever the three allowed flags say.
    pyapi::Ref hidden =
        allowed.hidden_namespace
            ? tuple_of({to_py(allowed.hidden_namespace->name), to_py(allowed.hidden_namespace->admitting_flag)})
            : none();
    return tuple_of({tuple_of({to_py(allowed.allowed[0]), to_py(allowed.allowed[1]), to_py(allowed.allowed[2])}),
                     hidden, to_py(warnings)});
}

pyapi::Ref run_collect_part(const Arguments& a) {
    auto part = take(collect_view_part_elements(a.as<Model>(0), a.as<ViewUsage>(1), a.flag(2)));
    // None and an empty list are different answers: None means the part has no set of exposed ids
    // at all, an empty list means the set exists but holds nothing.
    pyapi::Ref ids = none();
    if (part.exposed_ids) {
        // The set is copied into a vector because it has to be sorted for a stable result.
        std::vector<std::string> sorted(part.exposed_ids->begin(), part.exposed_ids->end());
        std::ranges::sort(sorted);
        ids = to_py(sorted);
    }
    return tuple_of({to_py(part.elements), count_to_py(part.filter_errors), ids});
}

pyapi::Ref run_read_only_reason(const Arguments& a) {
    std::optional<TraceabilityKind> kind;
    // The kind arrives as a number and is cast without a range check, so callers must pass the
    // value of an existing enumerator. None leaves it unset.
    if (!a.at(0).is_none()) kind = static_cast<TraceabilityKind>(a.integer(0));
    std::optional<HiddenNamespace> hidden;
    if (!a.at(1).is_none()) {
        auto parts = take(vec_from_sequence<kinds::Optional<kinds::Text>>(a.at(1)));
        // Both items may be None, with different results: a missing name becomes an empty text,
        // while a missing flag stays unset. So (None, None) still gives a hidden namespace, unlike
        // passing None for the whole argument.
        hidden = HiddenNamespace{parts.at(0).value_or(""), parts.at(1)};
    }
    return to_py(read_only_reason(kind, hidden));
}

struct MatrixEntry {
    std::string_view name;
    pyapi::Ref (*run)(const Arguments&);
};

// Makes a table entry from a bare word and an expression that may use a. The word is turned into
// the lookup text, so populate is found as "populate". Commas in the expression must stand inside
// parentheses, or the preprocessor splits it into further arguments. The attribute covers
// expressions that do not use a.
#define PROBE_MATRIX(name, body)                                                                                       \
    MatrixEntry {                                                                                                      \
#name, []([[maybe_unused]] const Arguments& a) -> pyapi::Ref { return body; }                                  \
    }

// In populate_csv the populated matrix is a temporary; it lives until the whole expression ends,
// so write_csv can take a reference to its matrix.
const MatrixEntry matrix_entries[] = {
    PROBE_MATRIX(populate, populated_to_py(populated(a))),
    PROBE_MATRIX(populate_csv, write_csv(populated(a).matrix, a.text(2), a.flag(3))),
    {"write_csv", &run_write_csv},
    {"find_traceability", &run_find_traceability},
    {"allowed_cell_types", &run_allowed_cell_types},
    {"collect_part", &run_collect_part},
    PROBE_MATRIX(axis, axes_to_py(take(build_axis_elements(elements_from(a.at(0)), a.text(1))))),
    PROBE_MATRIX(is_exposed,
                 to_py(take(is_exposed_by_view_part(a.as<ViewUsage>(0), a.text(1), a.flag(2), a.flag(3), a.flag(4))))),
    PROBE_MATRIX(exposed_namespace_display_name,
                 to_py(take(exposed_namespace_display_name(a.as<ViewUsage>(0), a.text(1))))),
    {"read_only_reason", &run_read_only_reason},
    PROBE_MATRIX(mixed_kinds_reason, to_py(mixed_kinds_reason({a.flag(0), a.flag(1), a.flag(2)}))),
    PROBE_MATRIX(guard, to_py(csv_guard_formula(a.text(0)))),
};

#undef PROBE_MATRIX

} // namespace

// Finds the entry whose name equals the first argument exactly and runs it. An unknown name
// becomes a LookupError that quotes it, and a call without arguments a TypeError.
PyObject* matrix(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "matrix() needs an operation name");
        std::string name = pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        for (const MatrixEntry& entry : matrix_entries)
            if (entry.name == name) return entry.run(Arguments(args)).release();
        pyapi::raise(PyExc_LookupError, "no matrix operation named " + name);
    });
}

} // namespace bridge_probe
