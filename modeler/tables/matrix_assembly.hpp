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
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// The notes a matrix build produces, in declaration order.
enum class MatrixNoteKind : std::uint8_t {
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
};

enum class MatrixAxis : std::uint8_t { Rows, Columns };

// Display text, qualified name text and the package class's qualified name.
struct ElementSummary {
    std::string display;
    std::string qualified_name;
    std::string type_name;
};

struct MatrixNote {
    MatrixNoteKind kind;
    std::string text;
    // (row label, column label) pairs of the cell notes.
    std::vector<std::pair<std::string, std::string>> cell_details;
    std::vector<ElementSummary> element_details;
    std::optional<std::uint32_t> count;
    std::optional<MatrixAxis> axis;
    bool flag = false;
};

struct RenderedMatrix {
    std::vector<MatrixAxisElement> rows;
    std::vector<MatrixAxisElement> columns;
    std::vector<MatrixNote> notes;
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

std::vector<MatrixNote> build_matrix_notes(MatrixNotesInput input);

// The read-only reason of an editable matrix that admits no kind.
std::string read_only_reason(std::optional<TraceabilityKind> kind, const std::optional<HiddenNamespace>& hidden);

// The reason of an editable matrix that admits more than one kind.
std::string mixed_kinds_reason(const std::array<bool, 3>& allowed);

TablesResult<MatrixDirection> read_matrix_direction(bridge::ViewUsageRef cell_view);

TablesResult<RenderedMatrix> build_read_only_matrix(bridge::ModelRef model, const ViewDefinitions& definitions,
                                                    std::string_view view_path, LoadProgress* progress);

// A matrix view of the model: read-only, or editable with the editable build's context. Only
// read-only matrices are built here; an editable view fails with an internal error until the
// editable build exists.
struct PopulatedMatrix {
    RenderedMatrix matrix;
    bool editable = false;
};

TablesResult<PopulatedMatrix> populate_matrix(bridge::ModelRef model, std::string_view view_path,
                                              LoadProgress* progress);

} // namespace quarve::tables
