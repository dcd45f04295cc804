/*
 * Assembles a traceability matrix: it opens the view, builds the row and column axes, finds the
 * cells between them and words the notes shown with the result. `build_read_only_matrix` runs the
 * whole sequence, passing on a `MatrixFrame` with the collected view parts and a `RenderedMatrix`
 * that fills up step by step. The axes must exist before cells are searched, and the allowed kinds
 * must be set before the notes are written. Progress is reported in three stages, and a cancelled
 * load ends at the next check point.
 */
#include "modeler/tables/matrix_assembly.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/view_display_name.hpp"
#include "modeler/tables/view_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace quarve::tables {
namespace {

// The labels of cells, looked up by id; an id without an axis entry reads "<unnamed>".
std::vector<std::pair<std::string, std::string>> cell_labels(const IdPairSet& cells,
                                                             const std::vector<MatrixAxisElement>& rows,
                                                             const std::vector<MatrixAxisElement>& columns) {
    // The keys and values of both maps are views into the axis vectors, which only have to live as
    // long as this call; the returned labels are copies. If an id occurs twice on an axis,
    // `try_emplace` keeps the first label.
    std::unordered_map<std::string_view, std::string_view> row_labels;
    for (const MatrixAxisElement& row : rows)
        row_labels.try_emplace(row.id, row.label);
    std::unordered_map<std::string_view, std::string_view> column_labels;
    for (const MatrixAxisElement& column : columns)
        column_labels.try_emplace(column.id, column.label);
    auto label = [](const auto& labels, const std::string& id) {
        auto found = labels.find(id);
        return std::string(found == labels.end() ? std::string_view("<unnamed>") : found->second);
    };
    std::vector<std::pair<std::string, std::string>> details;
    details.reserve(cells.size());
    for (const auto& [row, column] : cells)
        details.emplace_back(label(row_labels, row), label(column_labels, column));
    // Sorts by row label and then by column label, so the details do not depend on the iteration
    // order of the id set.
    std::ranges::sort(details);
    return details;
}

// `format` is only known at run time, hence `fmt::runtime`; the compiler does not check it, so it
// must be a valid format string with one placeholder for the count. The input's axis pointers must
// not be null, because the labels are looked up through them.
ViewNote cell_note(ViewNoteKind kind, std::string_view format, const IdPairSet& cells,
                   const MatrixNotesInput& input) {
    std::uint32_t count = saturating_count(cells.size());
    ViewNote note = view_note(kind, fmt::format(fmt::runtime(format), count));
    note.cell_details = cell_labels(cells, *input.rows, *input.columns);
    note.count = count;
    return note;
}

// Stable, so summaries with the same qualified name keep their incoming order.
void sort_by_qualified_name(std::vector<ElementSummary>& summaries) {
    std::ranges::stable_sort(summaries, {}, &ElementSummary::qualified_name);
}

// Counterpart of `cell_note` for notes that list elements instead of cells. The count is read
// before the summaries are moved into the note, where the size would be lost.
ViewNote summary_note(ViewNoteKind kind, std::string_view format, std::vector<ElementSummary> summaries) {
    sort_by_qualified_name(summaries);
    std::uint32_t count = saturating_count(summaries.size());
    ViewNote note = view_note(kind, fmt::format(fmt::runtime(format), count));
    note.element_details = std::move(summaries);
    note.count = count;
    return note;
}

// Carries the axis as data as well as in the text, so a consumer does not have to parse the
// message.
ViewNote axis_note(MatrixAxis axis) {
    ViewNote note = view_note(ViewNoteKind::EmptyAxis,
                              axis == MatrixAxis::Rows
                                  ? "Matrix has no rows. Check the rowView's `expose` and `filter` clauses."
                                  : "Matrix has no columns. Check the columnView's `expose` and `filter` clauses.");
    note.axis = axis;
    return note;
}

} // namespace

// Picks the most specific explanation available: a hidden namespace first, then a single requested
// kind, and otherwise a general text listing the filters for all kinds. When both a namespace and
// a kind are given, the kind is not mentioned.
std::string read_only_reason(std::optional<TraceabilityKind> kind, const std::optional<HiddenNamespace>& hidden) {
    if (hidden) {
        // The doubled braces come out as single ones, so a flag `includeAbstractElements` yields
        // `view :>> cellView { attribute :>> includeAbstractElements = true; }`. The finished
        // cause is inserted below as an argument, so its braces are not read as placeholders.
        std::string cause =
            hidden->admitting_flag
                ? fmt::format(" Most likely cause: `{0}` is `false` on the cellView; setting it to `true` (e.g. `view "
                              ":>> cellView {{ attribute :>> {0} = true; }}`) should make traceabilities visible.",
                              *hidden->admitting_flag)
                : std::string(" Re-check the cellView's `includeAbstractElements` and `includeReferenceElements` "
                              "flags, and note that standard-library namespaces are never exposed.");
        return fmt::format("The matrix is read-only because the cellView's exposed namespace `{}` is filtered out by "
                           "ContentView flags. New traceabilities written to this namespace would not be visible on "
                           "the next reload.{} Alternatively, expose a different namespace whose contents the matrix "
                           "can render.",
                           hidden->name, cause);
    }
    if (kind) {
        std::string_view filter = *kind == TraceabilityKind::Connection   ? "`hastype SysML::ConnectionUsage`"
                                  : *kind == TraceabilityKind::Allocation ? "`hastype SysML::AllocationUsage`"
                                                                          : "`@ RequirementDerivation::derivation`";
        return fmt::format("Read-only: {0} traceabilities added through this matrix would not pass the cellView "
                           "filters, so they would not be shown. Traceabilities already in the model that pass the "
                           "filters still render. To enable editing, make sure the filters admit {0} ({1}).",
                           traceability_kind_name(*kind), filter);
    }
    return "Read-only: traceabilities added through this matrix would not pass the cellView filters, so they would "
           "not be shown. Traceabilities already in the model that pass the filters still render. To enable editing, "
           "make sure the filters admit at least one of: allocation (`hastype SysML::AllocationUsage`), connection "
           "(`hastype SysML::ConnectionUsage`), derivation (`@ RequirementDerivation::derivation`).";
}

// Each kind's enumeration value is used as its index in the array. The names follow the fixed
// order of this list, not the order in which the filters admit them.
std::string mixed_kinds_reason(const std::array<bool, 3>& allowed) {
    std::vector<std::string_view> names;
    for (TraceabilityKind kind :
         {TraceabilityKind::Connection, TraceabilityKind::Allocation, TraceabilityKind::Derivation})
        if (allowed[static_cast<std::size_t>(kind)]) names.push_back(traceability_kind_name(kind));
    // Two names read "a and b", three read "a, b, and c". With no kind allowed the list would be
    // empty, but the only call here requires at least two.
    std::string joined;
    if (names.size() == 1)
        joined = names[0];
    else if (names.size() == 2)
        joined = fmt::format("{} and {}", names[0], names[1]);
    else if (names.size() == 3)
        joined = fmt::format("{}, and {}", fmt::format("{}, {}", names[0], names[1]), names[2]);
    return fmt::format("Read-only: this matrix admits {} cells, and an editable matrix must allow exactly one kind. "
                       "Use one of `ConnectionMatrixView`, `AllocationMatrixView`, or `RequirementMatrixView` view "
                       "definitions.",
                       joined);
}

// The order of the checks is the order of the notes: editing problems, empty axes, filter errors,
// cell problems, definitions, circular references, then the depth limit. Optional inputs that are
// unset or empty add nothing. The element lists are moved out of the input, not copied.
std::vector<ViewNote> build_matrix_notes(MatrixNotesInput input) {
    std::vector<ViewNote> notes;
    auto allowed_count = std::ranges::count(input.allowed_kinds, true);
    // The two editing notes exclude each other and apply only to a matrix meant to be editable. No
    // admitted kind means a new cell would not be shown, and two or more leave it open which kind
    // to create; exactly one gives neither note.
    if (input.editable && allowed_count == 0)
        notes.push_back(
            view_note(ViewNoteKind::ReadOnlyReason, read_only_reason(input.editable_kind, input.hidden_namespace)));
    if (input.editable && allowed_count >= 2)
        notes.push_back(view_note(ViewNoteKind::MixedCellKinds, mixed_kinds_reason(input.allowed_kinds)));
    if (input.rows->empty()) notes.push_back(axis_note(MatrixAxis::Rows));
    if (input.columns->empty()) notes.push_back(axis_note(MatrixAxis::Columns));
    if (input.filter_errors != 0)
        notes.push_back(view_note(ViewNoteKind::FilterErrorsSkipped, filter_errors_skipped_text()));
    if (input.multi_connection_cells && !input.multi_connection_cells->empty())
        notes.push_back(cell_note(ViewNoteKind::MultipleConnections,
                                  "{} cell(s) represent multiple traceability connections \u2014 see details below",
                                  *input.multi_connection_cells, input));
    if (input.non_requirement_derivation_cells && !input.non_requirement_derivation_cells->empty())
        notes.push_back(cell_note(ViewNoteKind::NonRequirementDerivations,
                                  "{} derivation connection(s) have non-Requirement endpoint(s) \u2014 derivation "
                                  "should connect RequirementUsage or RequirementDefinition elements",
                                  *input.non_requirement_derivation_cells, input));
    if (input.definitions_without_usage && !input.definitions_without_usage->empty())
        notes.push_back(summary_note(ViewNoteKind::DefinitionsWithoutUsage,
                                     "{} axis Definition(s) have no corresponding Usage in the cell type \u2014 "
                                     "traceability creation is disabled for these items",
                                     std::move(*input.definitions_without_usage)));
    if (input.definitions_with_several_usages && !input.definitions_with_several_usages->empty())
        notes.push_back(summary_note(ViewNoteKind::DefinitionsWithSeveralUsages,
                                     "{} axis Definition(s) are represented by more than one Usage in the cell type "
                                     "\u2014 traceability creation is disabled for these items",
                                     std::move(*input.definitions_with_several_usages)));
    if (input.circular_references && !input.circular_references->empty()) {
        std::vector<ElementSummary> entries = std::move(*input.circular_references);
        std::string text;
        // A single entry needs no sorting and gets the singular wording. Several are sorted first,
        // so the sentence and the details below list the features in the same order.
        if (entries.size() == 1) {
            text = fmt::format("Feature `{}` is a circular reference.", entries[0].display);
        } else {
            sort_by_qualified_name(entries);
            std::vector<std::string> quoted;
            for (const ElementSummary& entry : entries)
                quoted.push_back(fmt::format("`{}`", entry.display));
            text = fmt::format("Features {} are circular references.", fmt::join(quoted, ", "));
        }
        ViewNote note = view_note(ViewNoteKind::CircularReferences, std::move(text));
        // The count has to be taken before the next line moves the entries away.
        note.count = saturating_count(entries.size());
        note.element_details = std::move(entries);
        notes.push_back(std::move(note));
    }
    if (auto depth = feature_depth_note(input.too_deep)) {
        notes.push_back(view_note(ViewNoteKind::FeatureDepthLimit, std::move(depth->first)));
        notes.back().count = depth->second;
    }
    return notes;
}

// Hands the setting on even when the view does not give one, so the choice of a default lies with
// `matrix_direction_from_text`.
TablesResult<MatrixDirection> read_matrix_direction(bridge::ViewUsageRef cell_view) {
    QUARVE_TABLES_TRY(text, read_view_text_setting(cell_view, "direction"));
    return matrix_direction_from_text(text);
}

// Collects the rows and the columns but leaves the cell part of the frame empty. The caller has to
// fill `frame.cells` before calling `find_matrix_cells`, which would otherwise search no elements.
TablesResult<MatrixFrame> open_matrix_view(bridge::ModelRef model, const ViewDefinitions& definitions,
                                           std::string_view view_path, LoadProgress* progress) {
    QUARVE_TABLES_TRY(found, find_view_by_path(model, view_path));
    if (!found) return std::unexpected(TablesError(TablesError::ViewNotFound{std::string(view_path)}));
    std::string display_name = display_name_of_view(found->view(), view_path);
    QUARVE_TABLES_TRY(parts, read_matrix_view_parts(found->view(), display_name, definitions));
    QUARVE_TABLES_TRY(row_part, collect_view_part_elements(model, parts.row_view.view(), false));
    // One step per collected part, and a chance to stop between the two collections if the load
    // was cancelled.
    QUARVE_TABLES_TRY_VOID(load_check_point(progress));
    QUARVE_TABLES_TRY(column_part, collect_view_part_elements(model, parts.column_view.view(), false));
    QUARVE_TABLES_TRY_VOID(load_check_point(progress));
    // The view is moved into the frame only here, after its name and its parts have been read from
    // it.
    return MatrixFrame{std::move(*found),          std::move(display_name),       std::move(parts),
                       std::move(row_part),        std::move(column_part),        {}};
}

// Must run before `find_matrix_cells`, which reads the direction and both axes from the matrix. An
// axis view without a `representation` setting labels its elements by name.
TablesResult<void> build_matrix_axes(MatrixFrame& frame, RenderedMatrix& matrix) {
    QUARVE_TABLES_TRY(direction, read_matrix_direction(frame.parts.cell_view.view()));
    matrix.direction = direction;
    QUARVE_TABLES_TRY(vertical, evaluate_expression(frame.parts.column_view.view(), "verticalColumnNames"));
    matrix.vertical_column_names = vertical;
    QUARVE_TABLES_TRY(row_representation, read_view_text_setting(frame.parts.row_view.view(), "representation"));
    QUARVE_TABLES_TRY(column_representation,
                      read_view_text_setting(frame.parts.column_view.view(), "representation"));
    QUARVE_TABLES_TRY(rows, build_axis_elements(frame.rows.elements, row_representation.value_or("name")));
    QUARVE_TABLES_TRY(columns, build_axis_elements(frame.columns.elements, column_representation.value_or("name")));
    // Both axes are stored only after both were built, so a failure does not leave the matrix with
    // rows but no columns. The direction may already be set by then.
    matrix.rows = std::move(rows);
    matrix.columns = std::move(columns);
    return {};
}

// Reads the two traceability settings from the cell view, searches the collected cell elements for
// links between the axes and arranges what it finds into a grid. The matrix itself is only read
// here.
TablesResult<MatrixCellGrid> find_matrix_cells(const MatrixFrame& frame, RenderedMatrix& matrix,
                                               LoadProgress* progress) {
    bridge::ViewUsageRef cell_view = frame.parts.cell_view.view();
    QUARVE_TABLES_TRY(show_weak, evaluate_expression(cell_view, "showWeakTraceability"));
    QUARVE_TABLES_TRY(ports_transparent, evaluate_expression(cell_view, "portsAreTransparent"));
    // The total is the number of cell elements to search, so 250 elements start the stage at 0 of
    // 250.
    if (progress) progress->begin_stage(2, saturating_count(frame.cells.elements.size()));
    QUARVE_TABLES_TRY(index, find_traceability(frame.cells.elements, matrix.rows, matrix.columns, matrix.direction,
                                               show_weak, ports_transparent, progress));
    // Arranging the cells reports no steps of its own, so this stage has a total of 0.
    if (progress) progress->begin_stage(3, 0);
    return arrange_matrix_cells(index, matrix.direction);
}

// Fills only what every matrix has; the fields about editing, definitions and circular references
// keep their defaults. The result points into `matrix` and `grid`, so both must stay alive and in
// place until the notes are built.
MatrixNotesInput matrix_notes_input(const MatrixFrame& frame, const RenderedMatrix& matrix,
                                    const MatrixCellGrid& grid) {
    MatrixNotesInput notes;
    notes.allowed_kinds = matrix.allowed_kinds;
    notes.rows = &matrix.rows;
    notes.columns = &matrix.columns;
    // Adds the errors of all three parts, so one failing filter in the rows, the columns or the
    // cells is enough for the note.
    notes.filter_errors = saturating_add(saturating_add(frame.rows.filter_errors, frame.columns.filter_errors),
                                         frame.cells.filter_errors);
    notes.multi_connection_cells = &grid.multi_connection_cells;
    notes.non_requirement_derivation_cells = &grid.non_requirement_derivation_cells;
    return notes;
}

// Builds the matrix without setting any of the notes input's editing fields. An error in one step
// ends the build, and no partial matrix is returned.
TablesResult<RenderedMatrix> build_read_only_matrix(bridge::ModelRef model, const ViewDefinitions& definitions,
                                                    std::string_view view_path, LoadProgress* progress) {
    // The total of 3 matches the three check points of this stage: two in `open_matrix_view`,
    // after rows and columns, and one below after the cell part.
    if (progress) progress->begin_stage(1, 3);
    QUARVE_TABLES_TRY(frame, open_matrix_view(model, definitions, view_path, progress));
    RenderedMatrix matrix;
    QUARVE_TABLES_TRY_VOID(build_matrix_axes(frame, matrix));
    QUARVE_TABLES_TRY(cell_part, collect_view_part_elements(model, frame.parts.cell_view.view(), false));
    // Completes the frame, whose cell part was left empty when it was opened.
    frame.cells = std::move(cell_part);
    QUARVE_TABLES_TRY_VOID(load_check_point(progress));
    QUARVE_TABLES_TRY(grid, find_matrix_cells(frame, matrix, progress));

    QUARVE_TABLES_TRY(lib, bridge::model_lib(model));
    QUARVE_TABLES_TRY(allowed, determine_allowed_cell_types(frame.parts.cell_view.view(), model, lib.view(),
                                                            std::nullopt, nullptr));
    // Set before the notes input is made, because that input copies the allowed kinds.
    matrix.allowed_kinds = allowed.allowed;

    // Built while the grid and the axes are still in place, since the input holds pointers to
    // them. The next line takes only the grid's rows, which the notes do not use.
    matrix.notes = build_matrix_notes(matrix_notes_input(frame, matrix, grid));
    matrix.cells = std::move(grid.rows);
    return matrix;
}

} // namespace quarve::tables
