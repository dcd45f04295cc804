/*
 * Builds the matrix whose cells can be edited, together with the context that goes with it.
 * build_editable_matrix opens the view, checks that both axes hold only Definitions, and walks the
 * features of the one type the cell view exposes. That walk yields the usage tree and, in the
 * shared FeatureTree, the findings that later become notes. Cells, allowed link kinds and notes
 * follow, each needing results of the steps before, and the first failure ends the build.
 */
#include "modeler/tables/editable_matrix.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/value_conversions.hpp"
#include "modeler/tables/document_tiers.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/row_tree_utilities.hpp"
#include "modeler/tables/traceability.hpp"
#include "modeler/tables/view_settings.hpp"

#include <fmt/format.h>

namespace quarve::tables {
namespace {

TablesResult<std::string> id_text(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(id, bridge::element_element_id(element));
    return id.text();
}

// Rows, then columns: the first element that is no Definition fails the build.
TablesResult<void> check_axis_definitions(const MatrixFrame& frame) {
    for (auto [axis, elements] : {std::pair{"Row", &frame.rows.elements}, std::pair{"Column", &frame.columns.elements}}) {
        for (const bridge::Element& element : *elements) {
            QUARVE_TABLES_TRY(answer,
                              bridge::py_call_method1(element.object(), "isinstance", bridge::definition_type_object()));
            QUARVE_TABLES_TRY(definition, bridge::to_bool(answer));
            if (definition) continue;
            QUARVE_TABLES_TRY(id, id_text(element.view()));
            return std::unexpected(TablesError::internal(fmt::format(
                "{} element {} is not a Definition; EditableMatrixView requires all axis elements to be Definitions",
                axis, id)));
        }
    }
    return {};
}

// The one Type the cellView exposes.
TablesResult<bridge::Type> cell_type_of(const MatrixFrame& frame) {
    QUARVE_TABLES_TRY(exposed, bridge::view_usage_exposed_elements(frame.parts.cell_view.view()));
    QUARVE_TABLES_TRY(elements, bridge::collect_vec<bridge::Element>(exposed.object()));
    // Zero exposed elements fail just like two or more; the error carries the count found.
    if (elements.size() != 1)
        return std::unexpected(
            TablesError(TablesError::EditableMatrixCellType{frame.display_name, elements.size()}));
    QUARVE_TABLES_TRY(type, bridge::try_cast_type(elements.front().view()));
    if (!type)
        return std::unexpected(TablesError::internal(
            fmt::format("EditableMatrixView {} cellView exposed element is not a Type", frame.display_name)));
    return std::move(*type);
}

// The trees of the cell type's features, links and their ends and library features left out.
TablesResult<std::vector<FeatureTreeNode>> walk_cell_type(bridge::TypeRef cell_type, FeatureTree& tree) {
    QUARVE_TABLES_TRY(features_iterator, bridge::type_features(cell_type));
    QUARVE_TABLES_TRY(features, bridge::collect_feature_vec(features_iterator.view()));
    // Gathered over the whole feature list before the loop, so an end is left out wherever it
    // stands in relation to its link.
    QUARVE_TABLES_TRY(end_ids, connection_end_ids(features));
    std::vector<FeatureTreeNode> roots;
    OpenPath path;
    for (const bridge::Feature& feature : features) {
        bridge::ElementRef element = bridge::upcast_element_ref(feature.view());
        QUARVE_TABLES_TRY(outside_library, is_not_standard_library_element(element));
        if (!outside_library) continue;
        QUARVE_TABLES_TRY(id, id_text(element));
        if (end_ids.contains(id)) continue;
        // A feature that has a traceability kind is itself a link, so it gets no tree of its own.
        QUARVE_TABLES_TRY(kind, traceability_kind(element));
        if (kind) continue;
        // path and tree are shared by all the roots, so what is gathered in tree covers the whole
        // walk. No node may come back for a feature; it then adds no root.
        QUARVE_TABLES_TRY(node, collect_tree_features(feature.view(), path, tree));
        if (node) roots.push_back(std::move(*node));
    }
    return roots;
}

// The library's editable kind the view specialises first: connection, allocation, derivation.
TablesResult<std::optional<TraceabilityKind>> editable_kind(bridge::TypeRef view, const ViewDefinitions& definitions) {
    using Result = std::optional<TraceabilityKind>;
    // The order decides when a view specialises several of these: one that fits both connection
    // and allocation is reported as Connection. A view that fits none gives an empty result, which
    // is no error.
    for (auto [definition, kind] : {std::pair{&definitions.connection_matrix_view, TraceabilityKind::Connection},
                                    std::pair{&definitions.allocation_matrix_view, TraceabilityKind::Allocation},
                                    std::pair{&definitions.requirement_matrix_view, TraceabilityKind::Derivation}}) {
        QUARVE_TABLES_TRY(specializes, type_specializes(view, definition->view()));
        if (specializes) return Result(kind);
    }
    return Result();
}

} // namespace

// Exactly one usage is the good case and leaves the note untouched. An id missing from
// usage_counts counts as 0 and gets the first note, while a count of 2 or more gets the second.
// The axis is taken by value and handed back, so a caller can move it through without copying.
std::vector<MatrixAxisElement> annotate_axis_definitions(std::vector<MatrixAxisElement> axis,
                                                         const std::unordered_map<std::string, std::uint32_t>& usage_counts) {
    for (MatrixAxisElement& entry : axis) {
        auto found = usage_counts.find(entry.id);
        std::uint32_t count = found == usage_counts.end() ? 0 : found->second;
        if (count == 0)
            entry.note = fmt::format("Definition {} has no corresponding Usage in the cell type \u2014 traceability "
                                     "links cannot be created for this item",
                                     entry.label);
        else if (count > 1)
            entry.note = fmt::format("Definition {} is represented by more than one Usage in the cell type \u2014 "
                                     "traceability creation may be ambiguous",
                                     entry.label);
    }
    return axis;
}

// Picks the axis entries whose id is in ids and sums each up once, rows before columns: a
// definition standing on both axes is listed from its row only. Entry i of an axis and element i
// of its list must describe the same element, since the label comes from one and the class name
// from the other. Where the lengths differ, the surplus is ignored.
std::vector<ElementSummary> unmatched_definition_summaries(const std::vector<MatrixAxisElement>& rows,
                                                           const std::vector<bridge::Element>& row_elements,
                                                           const std::vector<MatrixAxisElement>& columns,
                                                           const std::vector<bridge::Element>& column_elements,
                                                           const IdTextSet& ids) {
    std::vector<ElementSummary> summaries;
    IdTextSet met;
    for (auto [axis, elements] : {std::pair{&rows, &row_elements}, std::pair{&columns, &column_elements}}) {
        std::size_t count = std::min(axis->size(), elements->size());
        for (std::size_t i = 0; i < count; ++i) {
            const MatrixAxisElement& entry = (*axis)[i];
            // The insert comes second, so met records only ids that are wanted, and its failure
            // marks a repeat.
            if (!ids.contains(entry.id) || !met.insert(entry.id).second) continue;
            summaries.push_back({entry.label, entry.qualified_text, element_class_name((*elements)[i].object())});
        }
    }
    return summaries;
}

// The order of steps matters, because several of them move data out of frame, grid, tree or
// allowed that earlier steps still read. progress may be null.
TablesResult<PopulatedMatrix> build_editable_matrix(bridge::ModelRef model, const ViewDefinitions& definitions,
                                                    std::string_view view_path, LoadProgress* progress) {
    if (progress) progress->begin_stage(1, 4);
    QUARVE_TABLES_TRY(frame, open_matrix_view(model, definitions, view_path, progress));
    // Runs before any axis or cell work, so a view with an unfit axis fails early.
    QUARVE_TABLES_TRY_VOID(check_axis_definitions(frame));
    RenderedMatrix matrix;
    QUARVE_TABLES_TRY_VOID(build_matrix_axes(frame, matrix));

    QUARVE_TABLES_TRY(cell_type, cell_type_of(frame));
    QUARVE_TABLES_TRY(cell_type_id, id_text(cell_type.view()));
    // The ids of both axes in one set, so a definition on both counts once. The set is moved into
    // the feature tree, which tells the walk which definitions matter.
    IdTextSet axis_ids;
    for (const auto* axis : {&matrix.rows, &matrix.columns})
        for (const MatrixAxisElement& entry : *axis)
            axis_ids.insert(entry.id);
    bridge::ViewUsageRef cell_view = frame.parts.cell_view.view();
    QUARVE_TABLES_TRY(include_reference, evaluate_expression(cell_view, "includeReferenceElements"));
    QUARVE_TABLES_TRY(include_abstract, evaluate_expression(cell_view, "includeAbstractElements"));
    // The two include settings come from the cell view, not from the matrix view itself.
    FeatureTree tree = new_feature_tree(std::move(axis_ids), include_reference, include_abstract, true);
    QUARVE_TABLES_TRY(usage_tree, walk_cell_type(cell_type.view(), tree));
    QUARVE_TABLES_TRY_VOID(load_check_point(progress));

    std::unordered_map<std::string, std::uint32_t> usage_counts;
    // The counts cover the finished tree and must be complete before the axes are annotated;
    // otherwise definitions that do have a usage would be noted as having none.
    count_definition_ids(usage_tree, usage_counts);
    matrix.rows = annotate_axis_definitions(std::move(matrix.rows), usage_counts);
    matrix.columns = annotate_axis_definitions(std::move(matrix.columns), usage_counts);

    QUARVE_TABLES_TRY(cell_part, collect_view_part_elements(model, cell_view, true));
    // The cell part has to be in frame before the cells are searched and before its exposed ids
    // are read below.
    frame.cells = std::move(cell_part);
    QUARVE_TABLES_TRY_VOID(load_check_point(progress));
    QUARVE_TABLES_TRY(grid, find_matrix_cells(frame, matrix, progress));

    QUARVE_TABLES_TRY(lib, bridge::model_lib(model));
    // Stands in when the cell part has no exposed ids. It is a named local because exposed_ids is
    // a reference and needs something that outlives it.
    IdTextSet no_ids;
    const IdTextSet& exposed_ids = frame.cells.exposed_ids ? *frame.cells.exposed_ids : no_ids;
    QUARVE_TABLES_TRY(allowed, determine_allowed_cell_types(cell_view, model, lib.view(), cell_type_id, &exposed_ids));
    matrix.allowed_kinds = allowed.allowed;

    QUARVE_TABLES_TRY(kind, editable_kind(bridge::TypeRef(frame.view.view()), definitions));
    // Made while grid still holds its rows, which are moved into the matrix only after the notes
    // are built.
    MatrixNotesInput notes = matrix_notes_input(frame, matrix, grid);
    notes.editable = true;
    notes.editable_kind = kind;
    notes.hidden_namespace = std::move(allowed.hidden_namespace);
    // Definitions the walk did not reach are reported as having no usage, and those it reached
    // again as having several. Both sets are matched against the axes, so the notes carry the axis
    // labels.
    notes.definitions_without_usage = unmatched_definition_summaries(
        matrix.rows, frame.rows.elements, matrix.columns, frame.columns.elements, tree.unreached_definitions);
    notes.definitions_with_several_usages = unmatched_definition_summaries(
        matrix.rows, frame.rows.elements, matrix.columns, frame.columns.elements, tree.reached_again);
    notes.circular_references = label_summaries(tree.repeated);
    notes.too_deep = std::move(tree.too_deep);
    matrix.notes = build_matrix_notes(std::move(notes));
    matrix.cells = std::move(grid.rows);

    // Adds the cell type itself to the element map, so the context can resolve cell_type_id there
    // too. This must come before the context is built, which moves both the id and the map away.
    tree.elements.insert_or_assign(cell_type_id, bridge::ElementRef(cell_type.view()).to_owned());
    // The tree is shared as const, so copies of the context can refer to one tree that none of
    // them changes.
    EditableMatrixContext context{
        std::move(cell_type_id),
        std::make_shared<const std::vector<FeatureTreeNode>>(std::move(usage_tree)),
        std::move(tree.elements)};
    return PopulatedMatrix{std::move(matrix), std::move(context)};
}

} // namespace quarve::tables
