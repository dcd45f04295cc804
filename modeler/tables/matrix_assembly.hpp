#pragma once

#include "modeler/tables/filter_errors_note.hpp"

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/feature_tree.hpp"
#include "modeler/tables/load_progress.hpp"
#include "modeler/tables/matrix_axes.hpp"
#include "modeler/tables/matrix_cell_types.hpp"
#include "modeler/tables/matrix_traceability.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/view_definitions.hpp"

#include <array>
#include <memory>
#include <unordered_map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

struct RenderedMatrix {
    std::vector<MatrixAxisElement> rows;
    std::vector<MatrixAxisElement> columns;
    std::vector<ViewNote> notes;
    MatrixCellRows cells;
    // Allocation, connection, derivation.
    std::array<bool, 3> allowed_kinds{true, true, true};
    bool vertical_column_names = false;
    MatrixDirection direction = MatrixDirection::Both;
};

// What the notes builder reads; the editable-only parts stay empty for read-only matrices.
struct MatrixNotesInput {
    bool editable = false;
    std::optional<TraceabilityKind> editable_kind;
    std::optional<HiddenNamespace> hidden_namespace;
    std::array<bool, 3> allowed_kinds{true, true, true};
    const std::vector<MatrixAxisElement>* rows = nullptr;
    const std::vector<MatrixAxisElement>* columns = nullptr;
    std::uint32_t filter_errors = 0;
    const IdPairSet* multi_connection_cells = nullptr;
    const IdPairSet* non_requirement_derivation_cells = nullptr;
    std::optional<std::vector<ElementSummary>> definitions_without_usage;
    std::optional<std::vector<ElementSummary>> definitions_with_several_usages;
    std::optional<std::vector<ElementSummary>> circular_references;
    std::vector<FeatureLabel> too_deep;
};

std::vector<ViewNote> build_matrix_notes(MatrixNotesInput input);

// The read-only reason of an editable matrix that admits no kind.
std::string read_only_reason(std::optional<TraceabilityKind> kind, const std::optional<HiddenNamespace>& hidden);

// The reason of an editable matrix that admits more than one kind.
std::string mixed_kinds_reason(const std::array<bool, 3>& allowed);

TablesResult<MatrixDirection> read_matrix_direction(bridge::ViewUsageRef cell_view);

TablesResult<RenderedMatrix> build_read_only_matrix(bridge::ModelRef model, const ViewDefinitions& definitions,
                                                    std::string_view view_path, LoadProgress* progress);

// What an editor needs to create traceabilities in an editable matrix.
struct EditableMatrixContext {
    std::string cell_type_id;
    // The trees of the cell type's features, as walked; shared by copies, never changed.
    std::shared_ptr<const std::vector<FeatureTreeNode>> usage_tree;
    // The elements the walk met, and the cell type, by id text.
    std::unordered_map<std::string, bridge::Element> elements;
};

// A matrix view of the model: read-only, or editable with the editable build's context.
struct PopulatedMatrix {
    RenderedMatrix matrix;
    std::optional<EditableMatrixContext> context;
};

// The steps both matrix builds share.

// The view, its parts, and the kept elements of its three parts (the cells once collected).
struct MatrixFrame {
    bridge::ViewUsage view;
    std::string display_name;
    MatrixViewParts parts;
    ViewPartElements rows;
    ViewPartElements columns;
    ViewPartElements cells;
};

// Finds the view and collects its rows and columns, each followed by a check point.
TablesResult<MatrixFrame> open_matrix_view(bridge::ModelRef model, const ViewDefinitions& definitions,
                                           std::string_view view_path, LoadProgress* progress);

// Reads the direction, `verticalColumnNames` and the representations, and builds both axes.
TablesResult<void> build_matrix_axes(MatrixFrame& frame, RenderedMatrix& matrix);

// Finds and arranges the traceability of the collected cells between the matrix's axes.
TablesResult<MatrixCellGrid> find_matrix_cells(const MatrixFrame& frame, RenderedMatrix& matrix,
                                               LoadProgress* progress);

// What both builds give the notes: the allowed kinds, the axes, the filter errors of the three
// parts (saturating) and the grid's two cell sets; the matrix and the grid must outlive it.
MatrixNotesInput matrix_notes_input(const MatrixFrame& frame, const RenderedMatrix& matrix,
                                    const MatrixCellGrid& grid);

} // namespace quarve::tables
