/*
 * Works out which matrix cells the model's connections and allocations fill. `find_traceability`
 * reads each link into pairs of source and target ids, maps the pairs onto (row, column) cells
 * under the direction, and files a record per link and cell; `arrange_matrix_cells` then turns
 * that index into the grid. Strong pairs join the ends or their definitions, while weak pairs
 * involve an owning type of at least one end. Strong pairs are handled before weak ones
 * throughout, so that a link which fills a cell strongly is not filed there as weak too.
 */
#include "modeler/tables/matrix_traceability.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/result_try.hpp"

#include <algorithm>

namespace quarve::tables {
namespace {

using IdSet = std::unordered_set<std::string>;

TablesResult<std::string> traceability_id_text(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(id, bridge::element_element_id(element));
    return id.text();
}

// `element.isinstance(cls)`; a failure or a non-boolean answer counts as false.
bool isinstance_or_false(bridge::ElementRef element, pyapi::Ref cls) {
    auto answer = bridge::py_call_method1(element.object(), "isinstance", std::move(cls));
    if (!answer) return false;
    auto flag = bridge::to_bool(*answer);
    return flag && *flag;
}

// A definition or short name that is absent or unreadable gives false, so callers need no separate
// error path.
bool metadata_usage_matches(bridge::MetadataUsageRef usage, std::string_view short_name) {
    auto definition = bridge::metadata_usage_metadata_definition(usage);
    if (!definition || !*definition) return false;
    auto declared = bridge::element_declared_short_name((*definition)->view());
    return declared && *declared && **declared == short_name;
}

// The location of an element when it is known with its start.
TablesResult<std::optional<ElementLocation>> start_location(bridge::ElementRef element) {
    // A range with a line but no character counts as unknown, so users of the location can rely on
    // both.
    QUARVE_TABLES_TRY(range, read_source_range(element));
    if (range && range->start_line && range->start_character) return std::move(range);
    return std::optional<ElementLocation>();
}

// The set decides whether the pair is new and the vector keeps first-seen order, which iterating
// the unordered set would lose.
void add_pair(IdPairSet& set, std::vector<IdPair>& order, IdPair pair) {
    if (set.insert(pair).second) order.push_back(std::move(pair));
}

} // namespace

// The match is exact: absent text, or a spelling such as "Row2Col", falls back to Both.
MatrixDirection matrix_direction_from_text(const std::optional<std::string>& text) {
    if (text && *text == "row2col") return MatrixDirection::RowToColumn;
    if (text && *text == "col2row") return MatrixDirection::ColumnToRow;
    return MatrixDirection::Both;
}

std::string_view matrix_direction_mark(MatrixDirection direction) {
    switch (direction) {
    case MatrixDirection::RowToColumn: return "\u2197";
    case MatrixDirection::ColumnToRow: return "\u2199";
    case MatrixDirection::Both: break;
    }
    return "\u2714";
}

// The returned pairs are (row id, column id), so a backward match comes out swapped. With A and B
// on both axes, the pair (A, B) gives (A, B) and (B, A) under Both, but only (B, A) under
// ColumnToRow.
std::vector<IdPair> cells_for_pair(const std::string& source, const std::string& target, MatrixDirection direction,
                                   const IdSet& rows, const IdSet& columns) {
    std::vector<IdPair> cells;
    bool forward = rows.contains(source) && columns.contains(target);
    bool backward = rows.contains(target) && columns.contains(source);
    switch (direction) {
    case MatrixDirection::RowToColumn:
        if (forward) cells.emplace_back(source, target);
        break;
    case MatrixDirection::ColumnToRow:
        if (backward) cells.emplace_back(target, source);
        break;
    case MatrixDirection::Both:
        if (forward) cells.emplace_back(source, target);
        // A link from an element to itself matches both ways but names one cell, so the second
        // copy is held back.
        if (backward && !(forward && source == target)) cells.emplace_back(target, source);
        break;
    }
    return cells;
}

TablesResult<bridge::Element> port_transparent_end(bridge::ElementRef element, bool ports_transparent) {
    if (ports_transparent) {
        // Unlike `isinstance_or_false`, a failing test here is passed on, since a wrong answer
        // would move the end to another element.
        QUARVE_TABLES_TRY(is_port,
                          bridge::py_call_method1(element.object(), "isinstance", bridge::port_usage_type_object()));
        QUARVE_TABLES_TRY(flag, bridge::to_bool(is_port));
        if (flag) {
            QUARVE_TABLES_TRY(owner, bridge::element_owner(element));
            // A port without an owner falls through and stands for itself.
            if (owner) return std::move(*owner);
        }
    }
    return element.to_owned();
}

// The own id comes first and is the whole result for an element that is not a usage. A usage u
// typed by D1 and D2 gives {u, D1, D2}.
TablesResult<std::vector<std::string>> traceability_ids(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(own, traceability_id_text(element));
    std::vector<std::string> ids{std::move(own)};
    QUARVE_TABLES_TRY(usage, bridge::try_cast_usage(element));
    if (!usage) return ids;
    QUARVE_TABLES_TRY(definitions, bridge::py_getattr(usage->object(), "definitions"));
    QUARVE_TABLES_TRY(collected, bridge::py_call_method0(definitions, "collect"));
    QUARVE_TABLES_TRY(items, bridge::list_object_vec(collected));
    for (const pyapi::Ref& item : items) {
        auto definition = bridge::cast_element_ref(item);
        // An item that is not an element is skipped, whereas an element whose id cannot be read
        // fails the whole call.
        if (!definition) continue;
        QUARVE_TABLES_TRY(id, traceability_id_text(*definition));
        if (std::ranges::find(ids, id) == ids.end()) ids.push_back(std::move(id));
    }
    return ids;
}

// Climbs from owner to owner. For a feature p owned by feature q, itself owned by a type D that is
// no feature, the result is {q, D}; p's own id is not added.
TablesResult<std::vector<std::string>> weak_traceability_ids(bridge::ElementRef element) {
    std::vector<std::string> ids;
    QUARVE_TABLES_TRY(feature, bridge::try_cast_feature(element));
    if (!feature) return ids;
    QUARVE_TABLES_TRY(first_owner, bridge::feature_owning_type(feature->view()));
    std::optional<bridge::Type> owner = std::move(first_owner);
    while (owner) {
        QUARVE_TABLES_TRY(id, traceability_id_text(owner->view()));
        // Meeting an id again means the ownership chain loops; without this stop the climb would
        // not end.
        if (std::ranges::find(ids, id) != ids.end()) break;
        ids.push_back(std::move(id));
        QUARVE_TABLES_TRY(as_feature, bridge::try_cast_feature(owner->view()));
        // The id was stored before this test, so the type that ends the climb is part of the
        // result.
        if (!as_feature) break;
        QUARVE_TABLES_TRY(next, bridge::feature_owning_type(as_feature->view()));
        owner = std::move(next);
    }
    return ids;
}

// Looks through the prefixes first and reads the owned elements only when no prefix matched. It
// clears the pending Python error on return, so a caller must not have one of its own that it
// still needs.
bool has_metadata_with_short_name(bridge::ElementRef element, std::string_view short_name) {
    bool found = false;
    if (auto prefixes = bridge::py_getattr(element.object(), "prefixes")) {
        if (auto items = bridge::py_getattr(*prefixes, "elements")) {
            if (auto list = bridge::list_object_vec(*items)) {
                for (const pyapi::Ref& item : *list) {
                    auto usage = bridge::cast_metadata_usage_ref(item);
                    if (usage && metadata_usage_matches(*usage, short_name)) {
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    if (!found) {
        if (auto owned = bridge::element_owned_elements(element)) {
            if (auto items = bridge::collect_element_vec(owned->view())) {
                for (const bridge::Element& item : *items) {
                    auto usage = bridge::try_cast_metadata_usage(item.view());
                    if (usage && *usage && metadata_usage_matches((*usage)->view(), short_name)) {
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    // Every read here only decides a yes/no question: its failure is no match.
    PyErr_Clear();
    return found;
}

bool is_requirement_element(bridge::ElementRef element) {
    bool answer = isinstance_or_false(element, bridge::requirement_usage_type_object()) ||
                  isinstance_or_false(element, bridge::requirement_definition_type_object());
    // Either test may have failed on the way, so no Python error is left pending for the next
    // call.
    PyErr_Clear();
    return answer;
}

// Pairs every id of the source end with every id of each target end. The sets span all targets, so
// a pair reached through two targets is recorded once per strength.
TablesResult<ConnectionEnds> read_connection_traceability(bridge::ConnectorAsUsageRef connection, bool show_weak,
                                                          bool ports_transparent) {
    ConnectionEnds ends;
    bool derivation = has_metadata_with_short_name(connection, "derivation");
    QUARVE_TABLES_TRY(source_object, bridge::py_getattr(connection.object(), "source_feature"));
    // A connection without a source has no pairs, and its derivation flag stays false even when it
    // carries the derivation metadata.
    if (pyapi::Borrowed(source_object).is_none()) return ends;
    QUARVE_TABLES_TRY(source_feature, bridge::or_type_error(bridge::cast_feature_ref(source_object)));
    QUARVE_TABLES_TRY(raw_source, bridge::feature_feature_target(source_feature));
    QUARVE_TABLES_TRY(source_end, port_transparent_end(raw_source.view(), ports_transparent));
    // The test uses the raw end, before a port is replaced by its owner. One end that is no
    // requirement is enough to set the flag, whether it is the source here or a target below.
    if (derivation) ends.non_requirement_derivation = !is_requirement_element(raw_source.view());
    QUARVE_TABLES_TRY(source_ids, traceability_ids(source_end.view()));
    std::vector<std::string> source_weak;
    if (show_weak) {
        QUARVE_TABLES_TRY(weak, weak_traceability_ids(source_end.view()));
        source_weak = std::move(weak);
    }

    QUARVE_TABLES_TRY(targets_object, bridge::connector_as_usage_target_features(connection));
    QUARVE_TABLES_TRY(targets, bridge::collect_feature_vec(targets_object.view()));
    IdPairSet strong_set;
    IdPairSet weak_set;
    std::vector<IdPair> strong;
    std::vector<IdPair> weak;
    for (const bridge::Feature& target : targets) {
        QUARVE_TABLES_TRY(raw_target, bridge::feature_feature_target(target.view()));
        QUARVE_TABLES_TRY(target_end, port_transparent_end(raw_target.view(), ports_transparent));
        if (derivation && !is_requirement_element(raw_target.view())) ends.non_requirement_derivation = true;
        QUARVE_TABLES_TRY(target_ids, traceability_ids(target_end.view()));
        // Source ids {s, S} and target ids {t, T} give four strong pairs: (s, t), (s, T), (S, t)
        // and (S, T).
        for (const std::string& s : source_ids)
            for (const std::string& t : target_ids)
                add_pair(strong_set, strong, {s, t});
        if (!show_weak) continue;
        QUARVE_TABLES_TRY(target_weak, weak_traceability_ids(target_end.view()));
        auto each_source = [&](auto&& visit) {
            for (const std::string& s : source_ids)
                visit(s);
            for (const std::string& s : source_weak)
                visit(s);
        };
        // Combines strong and weak ids of both ends, then drops the pairs already known as strong.
        // With source s owned by P and target t owned by Q, the candidates are (s, t), (s, Q), (P,
        // t) and (P, Q); the first is strong, so three weak pairs remain.
        each_source([&](const std::string& s) {
            for (const auto* list : {&target_ids, &target_weak})
                for (const std::string& t : *list) {
                    IdPair pair{s, t};
                    // Only targets seen so far are checked: a pair that is weak for one target can
                    // still turn strong for a later one and then appears in both lists.
                    // `find_traceability` settles that per cell.
                    if (!strong_set.contains(pair)) add_pair(weak_set, weak, std::move(pair));
                }
        });
    }
    ends.pairs.reserve(strong.size() + weak.size());
    for (auto& [s, t] : strong)
        ends.pairs.push_back({std::move(s), std::move(t), false});
    for (auto& [s, t] : weak)
        ends.pairs.push_back({std::move(s), std::move(t), true});
    return ends;
}

// Row and column ids are gathered into sets first, as each pair is tested against both axes. An
// error from any link ends the search and discards the index built so far.
TablesResult<TraceabilityIndex> find_traceability(const std::vector<bridge::Element>& cell_elements,
                                                  const std::vector<MatrixAxisElement>& rows,
                                                  const std::vector<MatrixAxisElement>& columns,
                                                  MatrixDirection direction, bool show_weak, bool ports_transparent,
                                                  LoadProgress* progress) {
    IdSet row_ids;
    for (const MatrixAxisElement& row : rows)
        row_ids.insert(row.id);
    IdSet column_ids;
    for (const MatrixAxisElement& column : columns)
        column_ids.insert(column.id);

    TraceabilityIndex index;
    for (const bridge::Element& element : cell_elements) {
        // Checked once per element, so a load that has to stop does so between two links.
        QUARVE_TABLES_TRY_VOID(load_check_point(progress));
        ConnectionEnds ends;
        TraceabilityKind kind = TraceabilityKind::Connection;
        // Allocations are tried first, so that an element which would also cast to a connection
        // usage keeps the Allocation kind.
        QUARVE_TABLES_TRY(allocation, bridge::try_cast_to<bridge::AllocationUsage>(element.view()));
        if (allocation) {
            kind = TraceabilityKind::Allocation;
            // Ports are never transparent for allocations.
            QUARVE_TABLES_TRY(read, read_connection_traceability(allocation->view(), show_weak, false));
            ends = std::move(read);
        } else {
            QUARVE_TABLES_TRY(connection, bridge::try_cast_to<bridge::ConnectionUsage>(element.view()));
            // Elements that are neither kind of link are passed over without an entry in the
            // index.
            if (!connection) continue;
            QUARVE_TABLES_TRY(read, read_connection_traceability(connection->view(), show_weak, ports_transparent));
            ends = std::move(read);
        }
        QUARVE_TABLES_TRY(connection_id, traceability_id_text(element.view()));
        // Entered before any cell is worked out, so `connections` also holds links that fill no
        // cell.
        index.connections.insert_or_assign(connection_id, element.view().to_owned());
        QUARVE_TABLES_TRY(location, start_location(element.view()));

        // These sets are new for each link: one link is filed at most once per cell, even if
        // several of its pairs lead there, while different links add up in the same cell.
        IdPairSet strong_cells;
        IdPairSet weak_cells;
        auto file = [&](IdPair cell, bool weak) {
            index.cells[std::move(cell)].push_back(
                {connection_id, location, kind, weak, ends.non_requirement_derivation});
        };
        for (const TraceabilityPair& pair : ends.pairs) {
            if (pair.weak) continue;
            for (IdPair& cell : cells_for_pair(pair.source_id, pair.target_id, direction, row_ids, column_ids))
                if (strong_cells.insert(cell).second) file(std::move(cell), false);
        }
        if (!show_weak) continue;
        for (const TraceabilityPair& pair : ends.pairs) {
            if (!pair.weak) continue;
            // Testing cells rather than pairs also catches two different pairs, one strong and one
            // weak, that end in the same cell.
            for (IdPair& cell : cells_for_pair(pair.source_id, pair.target_id, direction, row_ids, column_ids))
                if (!strong_cells.contains(cell) && weak_cells.insert(cell).second) file(std::move(cell), true);
        }
    }
    return index;
}

// Sums up the records of each cell. One strong and two weak records give a cell with three
// connections that is neither `weak_only` nor listed in `multi_connection_cells`; a second strong
// record would list it.
MatrixCellGrid arrange_matrix_cells(const TraceabilityIndex& index, MatrixDirection direction) {
    MatrixCellGrid grid;
    std::string mark(matrix_direction_mark(direction));
    for (const auto& [key, records] : index.cells) {
        MatrixCell cell{mark, {}, true, false};
        std::size_t strong = 0;
        cell.connections.reserve(records.size());
        for (const CellConnection& record : records) {
            if (!record.weak) ++strong;
            // A single record with the flag marks the whole cell.
            cell.non_requirement_derivation = cell.non_requirement_derivation || record.non_requirement_derivation;
            cell.connections.push_back({record.connection_id, record.location, record.kind});
        }
        cell.weak_only = strong == 0;
        if (strong > 1) grid.multi_connection_cells.insert(key);
        if (cell.non_requirement_derivation) grid.non_requirement_derivation_cells.insert(key);
        // Moves the cell away, so the reads of its flags have to come before this line.
        grid.rows[key.first].insert_or_assign(key.second, std::move(cell));
    }
    return grid;
}

} // namespace quarve::tables
