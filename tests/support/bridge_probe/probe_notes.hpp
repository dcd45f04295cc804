/*
 * Turns the notes of a rendered view into plain Python dicts, so that tests can compare them
 * without a binding for the note types.
 */
#pragma once

// A rendered view's notes as dicts: kind, text, details, count, axis, column, column detail, flag.

#include "modeler/tables/view_note.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <vector>

namespace bridge_probe {

inline pyapi::Ref view_note_to_py(const quarve::tables::ViewNote& note) {
    using quarve::tables::MatrixAxis;
    // One list takes both detail forms, cells first: two cell details and one element detail give
    // a pair, a pair and a triple.
    std::vector<pyapi::Ref> details;
    for (const auto& [row, column] : note.cell_details)
        details.push_back(tuple_of({to_py(row), to_py(column)}));
    for (const auto& summary : note.element_details)
        details.push_back(tuple_of({to_py(summary.display), to_py(summary.qualified_name), to_py(summary.type_name)}));
    // An unset count becomes None, so it stays distinct from a count of 0.
    pyapi::Ref count = note.count ? to_py(static_cast<std::int64_t>(*note.count)) : none();
    // An axis that is set and is not Rows is reported as "columns".
    pyapi::Ref axis = note.axis ? to_py(std::string(*note.axis == MatrixAxis::Rows ? "rows" : "columns")) : none();
    return dict_of({{"kind", to_py(note.kind)},
                    {"text", to_py(note.text)},
                    {"details", to_py(details)},
                    {"count", std::move(count)},
                    {"axis", std::move(axis)},
                    {"column", to_py(note.column)},
                    {"column_detail", to_py(note.column_detail)},
                    {"flag", to_py(note.flag)}});
}

// Keeps the order of the notes, and gives an empty list when there are none.
inline pyapi::Ref view_notes_to_py(const std::vector<quarve::tables::ViewNote>& notes) {
    std::vector<pyapi::Ref> items;
    for (const quarve::tables::ViewNote& note : notes)
        items.push_back(view_note_to_py(note));
    return to_py(items);
}

} // namespace bridge_probe
