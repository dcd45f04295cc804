#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/load_progress.hpp"
#include "modeler/tables/matrix_axes.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/traceability.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quarve::tables {

// Which end of a connection must be a row: the model's "row2col", "col2row", anything else.
enum class MatrixDirection : std::uint8_t { Both = 0, RowToColumn = 1, ColumnToRow = 2 };

// The direction named by a cell view's `direction` text.
MatrixDirection matrix_direction_from_text(const std::optional<std::string>& text);

// "✔", "↗" or "↙".
std::string_view matrix_direction_mark(MatrixDirection direction);

// (row id, column id), or any other pair of id texts.
using IdPair = std::pair<std::string, std::string>;
struct IdPairHash {
    std::size_t operator()(const IdPair& pair) const noexcept {
        std::size_t first = std::hash<std::string>()(pair.first);
        return first ^ (std::hash<std::string>()(pair.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};
using IdPairSet = std::unordered_set<IdPair, IdPairHash>;

struct TraceabilityPair {
    std::string source_id;
    std::string target_id;
    bool weak = false;
};

// What one connection links: strong pairs first, then weak ones.
struct ConnectionEnds {
    std::vector<TraceabilityPair> pairs;
    bool non_requirement_derivation = false;
};

struct CellConnection {
    std::string connection_id;
    std::optional<ElementLocation> location;
    TraceabilityKind kind = TraceabilityKind::Connection;
    bool weak = false;
    bool non_requirement_derivation = false;
};

struct TraceabilityIndex {
    std::unordered_map<IdPair, std::vector<CellConnection>, IdPairHash> cells;
    std::unordered_map<std::string, bridge::Element> connections;
};

struct MatrixCellConnection {
    std::string connection_id;
    std::optional<ElementLocation> location;
    TraceabilityKind kind = TraceabilityKind::Connection;
};

struct MatrixCell {
    std::string mark;
    std::vector<MatrixCellConnection> connections;
    bool weak_only = false;
    bool non_requirement_derivation = false;
};

using MatrixCellRows = std::unordered_map<std::string, std::unordered_map<std::string, MatrixCell>>;

struct MatrixCellGrid {
    MatrixCellRows rows;
    IdPairSet multi_connection_cells;
    IdPairSet non_requirement_derivation_cells;
};

TablesResult<TraceabilityIndex> find_traceability(const std::vector<bridge::Element>& cell_elements,
                                                  const std::vector<MatrixAxisElement>& rows,
                                                  const std::vector<MatrixAxisElement>& columns,
                                                  MatrixDirection direction, bool show_weak, bool ports_transparent,
                                                  LoadProgress* progress);

TablesResult<ConnectionEnds> read_connection_traceability(bridge::ConnectorAsUsageRef connection, bool show_weak,
                                                          bool ports_transparent);

// The cells a (source, target) pair fills under the direction: none, one or two.
std::vector<IdPair> cells_for_pair(const std::string& source, const std::string& target, MatrixDirection direction,
                                   const std::unordered_set<std::string>& rows,
                                   const std::unordered_set<std::string>& columns);

// A port's owner when ports are transparent (one level only), else the element itself.
TablesResult<bridge::Element> port_transparent_end(bridge::ElementRef element, bool ports_transparent);

// The element's own id, then the ids of the definitions that type it (for a usage).
TablesResult<std::vector<std::string>> traceability_ids(bridge::ElementRef element);

// The ids of the element's owning types, nearest first, up to the first one that is no feature.
TablesResult<std::vector<std::string>> weak_traceability_ids(bridge::ElementRef element);

// Whether a metadata usage among the element's prefixes or owned elements is typed by a
// definition whose declared short name is exactly `short_name`; unreadable parts do not match.
bool has_metadata_with_short_name(bridge::ElementRef element, std::string_view short_name);

// A requirement usage or requirement definition; a failing test answers false.
bool is_requirement_element(bridge::ElementRef element);

MatrixCellGrid arrange_matrix_cells(const TraceabilityIndex& index, MatrixDirection direction);

} // namespace quarve::tables
