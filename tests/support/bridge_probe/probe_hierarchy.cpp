// The hierarchical table renderer and its feature-tree plan, chosen by name.
#include "modeler/tables/feature_plan.hpp"
#include "modeler/tables/hierarchical_table_render.hpp"
#include "platform/log/tracing.hpp"
#include "pyapi/guard.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <algorithm>
#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;
using namespace quarve::tables;
namespace tracing = platform::tracing;

// Flattens one table row into a dict that owns its Python values, so the result stays usable after
// the renderer is done with the row. Link locations sit in a separate dict keyed by column name
// instead of inside the cell tuples, which keeps those tuples at a fixed five items.
pyapi::Ref row_to_py(const TableRow& row) {
    // Cells in column-name order so that tests compare plain lists.
    std::vector<std::pair<std::string, const TableCell*>> cells;
    // The name is copied but the cell is held by pointer into row.cells, so these pairs are good
    // only while the row is alive and unchanged.
    for (const auto& [name, cell] : row.cells)
        cells.emplace_back(name, &cell);
    std::ranges::sort(cells, {}, &std::pair<std::string, const TableCell*>::first);
    std::vector<pyapi::Ref> cell_items;
    pyapi::Ref locations = pyapi::Ref::checked(PyDict_New());
    for (const auto& [name, cell] : cells) {
        cell_items.push_back(
            tuple_of({to_py(name), to_py(cell->text), to_py(cell->editable), to_py(cell->blocked), to_py(cell->note)}));
        // A cell without locations still gets an entry, with an empty list, so "locations" has the
        // same keys as the row has cells.
        std::vector<pyapi::Ref> links;
        for (const SourceLink& link : cell->value_locations)
            links.push_back(tuple_of({to_py(link.url), to_py(static_cast<std::int64_t>(link.line)),
                                      to_py(static_cast<std::int64_t>(link.character))}));
        if (PyDict_SetItemString(locations.get(), name.c_str(), to_py(links).get()) != 0)
            throw pyapi::PythonErrorSet();
    }
    return dict_of({{"locations", std::move(locations)},
                    {"key", to_py(row.key)},
                    {"level", to_py(static_cast<std::int64_t>(row.level))},
                    {"parent", to_py(static_cast<std::int64_t>(row.parent_row))},
                    {"cells", to_py(cell_items)}});
}

// (model, view path): the CSV text (or None), the header's notes, the rows as dicts and the
// warnings as "target: message".
pyapi::Ref run_hierarchy_render(const Arguments& a) {
    ViewDefinitions definitions = required_definitions(a, 0);
    TableCsvSink sink = new_table_csv_sink();
    std::vector<pyapi::Ref> rows;
    // Each row is converted inside the callback, and no reference to it is kept. The capture
    // covers the render alone: warnings logged later, while the text is finished, would not be in
    // the list.
    std::vector<std::string> warnings = capture_events(tracing::Level::Warn, [&] {
        take(render_hierarchical_table_view(a.as<Model>(0), definitions, a.text(1), sink,
                                            [&](const TableRow& row) { rows.push_back(row_to_py(row)); }));
    });
    // The notes have to be copied out here, because the sink is moved into finish_csv_text below.
    std::vector<std::string> notes;
    for (const ViewNote& note : sink.notes)
        notes.push_back(note.text);
    std::optional<std::string> text = take(finish_csv_text(std::move(sink)));
    return tuple_of({to_py(text), to_py(notes), to_py(rows), to_py(warnings)});
}

struct HierarchyEntry {
    std::string_view name;
    pyapi::Ref (*run)(const Arguments&);
};

// Both kinds of entry fit the same function pointer because the lambda captures nothing.
const HierarchyEntry hierarchy_entries[] = {
    {"render", &run_hierarchy_render},
    {"slash_pair", [](const Arguments& a) { return to_py(format_slash_pair(a.text(0), a.text(1))); }},
};

} // namespace

// Runs the operation named by the first item of the tuple. The size check comes first so that item
// 0 exists when it is read, and release() hands the new reference over to the interpreter.
PyObject* hierarchy(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "hierarchy() needs an operation name");
        std::string name = pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        for (const HierarchyEntry& entry : hierarchy_entries)
            if (entry.name == name) return entry.run(Arguments(args)).release();
        pyapi::raise(PyExc_LookupError, "no hierarchy operation named " + name);
    });
}

} // namespace bridge_probe
