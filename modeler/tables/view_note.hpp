#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarve::tables {

// The notes shown above a rendered view, by ordinal; matrices produce 1 to 10, tables 7, 8, 10,
// 11 and 12.
enum class ViewNoteKind : std::uint8_t {
    ReadOnlyReason = 1,
    MixedCellKinds,
    MultipleConnections,
    NonRequirementDerivations,
    DefinitionsWithoutUsage,
    DefinitionsWithSeveralUsages,
    CircularReferences,
    FeatureDepthLimit,
    EmptyAxis,
    FilterErrorsSkipped,
    ColumnChainInvalid,
    ColumnNotApplicable,
};

enum class MatrixAxis : std::uint8_t { Rows, Columns };

// Display text, qualified name text and the package class's qualified name of an element.
struct ElementSummary {
    std::string display;
    std::string qualified_name;
    std::string type_name;
};

// One note: its kind, the complete message and the kind's data, and the flag the kind fixes.
struct ViewNote {
    ViewNoteKind kind = ViewNoteKind::FilterErrorsSkipped;
    std::string text;
    // (row label, column label) of the cells a matrix note is about.
    std::vector<std::pair<std::string, std::string>> cell_details;
    // The elements a note is about.
    std::vector<ElementSummary> element_details;
    // The number of the note's details or omitted features, saturating.
    std::optional<std::uint32_t> count;
    std::optional<MatrixAxis> axis;
    // The column's header text, and its compile error or its first step's text.
    std::optional<std::string> column;
    std::optional<std::string> column_detail;
    bool flag = false;
};

// The flag of each kind.
constexpr bool view_note_flag(ViewNoteKind kind) {
    switch (kind) {
    case ViewNoteKind::MultipleConnections:
    case ViewNoteKind::NonRequirementDerivations:
    case ViewNoteKind::DefinitionsWithoutUsage:
    case ViewNoteKind::DefinitionsWithSeveralUsages:
    case ViewNoteKind::FeatureDepthLimit:
    case ViewNoteKind::EmptyAxis:
    case ViewNoteKind::ColumnNotApplicable: return true;
    default: return false;
    }
}

// A note of the kind with its message; the caller adds the kind's data.
inline ViewNote view_note(ViewNoteKind kind, std::string text) {
    ViewNote note;
    note.kind = kind;
    note.text = std::move(text);
    note.flag = view_note_flag(kind);
    return note;
}

} // namespace quarve::tables
