/*
 * Turns one view of the model into a table streamed to a sink. The elements the view exposes are
 * filtered and stripped of library elements, the view's columns are compiled, and the header is
 * written before the first row. Each remaining element is then expanded into rows, whose cells are
 * built and passed on at once rather than collected here. The expression compiler, the group
 * registry and the set of used row keys are shared by all rows of one call.
 */
#include "modeler/tables/table_view_render.hpp"

#include "modeler/tables/filter_errors_note.hpp"
#include "modeler/tables/log_targets.hpp"

#include "modeler/bridge/checked_casts.hpp"
#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/chain_vocabulary.hpp"
#include "modeler/tables/column_compiler.hpp"
#include "modeler/tables/document_tier_scope.hpp"
#include "modeler/tables/document_tiers.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/legacy_column.hpp"
#include "modeler/tables/profiling.hpp"
#include "modeler/tables/requirement_exposure.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/table_cell.hpp"
#include "modeler/tables/table_rows.hpp"
#include "modeler/tables/view_settings.hpp"

#include <algorithm>
#include <unordered_set>

namespace quarve::tables {

TablesResult<void> render_table_view(bridge::ModelRef model, const ViewDefinitions& definitions,
                                     std::string_view view_path, TableCsvSink& sink) {
    DocumentTierScope tiers;
    auto clock = ProfilingClock::now();
    QUARVE_TABLES_TRY(found, find_view_by_path(model, view_path));
    // An empty result becomes ViewNotFound with the path, kept apart from a lookup that itself
    // failed.
    if (!found) return std::unexpected(TablesError(TablesError::ViewNotFound{std::string(view_path)}));
    stage_elapsed("find_view", clock);
    bridge::ViewUsageRef view = found->view();
    bridge::TypeRef view_type = expect_type_upcast(bridge::cast_type_ref(view.object()));

    QUARVE_TABLES_TRY(include_abstract, evaluate_expression(view_type, "includeAbstractElements"));
    QUARVE_TABLES_TRY(include_reference, evaluate_expression(view_type, "includeReferenceElements"));
    QUARVE_TABLES_TRY(expose_features, evaluate_expression(view_type, "exposeFeaturesAndHeritage"));
    QUARVE_TABLES_TRY(stdlib, bridge::model_lib(model));

    clock = ProfilingClock::now();
    QUARVE_TABLES_TRY(exposed, collect_exposed_elements(view, include_reference, include_abstract, expose_features));
    stage_elapsed_count("collect_exposed", clock, exposed.size());
    clock = ProfilingClock::now();
    QUARVE_TABLES_TRY(filtered, evaluate_view_filter(view, std::move(exposed), stdlib.view()));
    stage_elapsed_count("filter", clock, filtered.kept.size());
    // Only `kept` is moved out; `filtered.error_count` is still read further down for the note
    // about skipped errors.
    std::vector<bridge::Element> rows = std::move(filtered.kept);
    // Must come before the applicability check and the row loop, so that neither sees the elements
    // dropped here.
    drop_library_elements(rows);

    std::vector<ViewNote> notes;
    clock = ProfilingClock::now();
    QUARVE_TABLES_TRY(vocabulary, read_chain_vocabulary(model));
    QUARVE_TABLES_TRY(legacy, read_legacy_vocabulary(model, definitions.library_url));
    // An absent vocabulary is passed on as a null pointer and is not an error at this point.
    QUARVE_TABLES_TRY(columns, compile_column_chain(view, definitions, vocabulary ? &*vocabulary : nullptr,
                                                    legacy ? &*legacy : nullptr, notes));
    stage_elapsed_count("resolve_columns", clock, columns.size());

    TableHeader header;
    header.column_ids.reserve(columns.size());
    for (const ColumnSpec& column : columns)
        header.column_ids.push_back(column.name);
    header.descriptors = build_column_descriptors(columns);
    // One fanning column switches on fan-out for the whole table: step counts of 0, 2 and 0 give
    // true, all zeros give false.
    bool fan = std::ranges::any_of(columns, [](const ColumnSpec& column) { return column.fan_step_count != 0; });

    QUARVE_TABLES_TRY(applicability, check_column_applicability(columns, rows));
    for (ViewNote& note : applicability)
        notes.push_back(std::move(note));
    QUARVE_TABLES_TRY(column_order, read_column_order(view_type, columns));
    QUARVE_TABLES_TRY(max_row_height, read_max_row_height(view_type));
    QUARVE_TABLES_TRY(global_filter, read_view_text_setting(view_type, "globalFilter"));
    if (filtered.error_count > 0) notes.push_back(view_note(ViewNoteKind::FilterErrorsSkipped, filter_errors_skipped_text()));

    QUARVE_TABLES_TRY(requirements,
                      requirement_filter_flags(model, view, stdlib.view(), true, log_targets::table_view));
    header.requirement_usage_passes = requirements.usage;
    header.requirement_definition_passes = requirements.definition;
    header.notes = std::move(notes);
    header.column_order = std::move(column_order);
    header.global_filter = std::move(global_filter);
    header.max_row_height = max_row_height;
    header.expose_features = expose_features;
    // The header is moved away here, so each field, the notes included, has to be set above this
    // point.
    QUARVE_TABLES_TRY_VOID(write_table_csv_header(sink, std::move(header)));

    clock = ProfilingClock::now();
    std::uint64_t written = 0;
    QUARVE_TABLES_TRY(compiler, bridge::new_expression_compiler(100000, 1000));
    // One registry serves all rows, so the group indices of earlier and later rows refer to the
    // same groups.
    RowGroupRegistry registry;
    std::unordered_set<std::string> seen_keys;
    for (const bridge::Element& row : rows) {
        QUARVE_TABLES_TRY(id, bridge::element_element_id(row.view()));
        std::string row_id = id.text();
        std::optional<SourceLink> location = element_source_link(row.view());
        QUARVE_TABLES_TRY(project, is_project_element(row.view()));
        // A flat table passes an empty row prefix and no hierarchy usage to start the chains from.
        QUARVE_TABLES_TRY(expansions, build_table_rows(row.view(), columns, registry, "", fan, std::nullopt));
        for (RowExpansion& expansion : expansions) {
            TableRow table_row;
            // The smaller size bounds the index into both vectors: 3 values against 4 columns fill
            // 3 cells and leave the fourth column without one.
            std::size_t count = std::min(expansion.values.size(), columns.size());
            table_row.cells.reserve(columns.size());
            for (std::size_t c = 0; c < count; ++c) {
                QUARVE_TABLES_TRY(cell,
                                  build_table_cell(expansion.values[c], columns[c], stdlib.view(), compiler.view()));
                // The test is on the row element, not on the element a value came from, so it
                // applies alike to the cells of all its expansions.
                if (!project) library_elements_read_only_error(cell);
                // Of two columns with the same name the later one's cell stays, the same rule the
                // header's descriptors follow.
                table_row.cells.insert_or_assign(columns[c].name, std::move(cell));
            }
            std::string key = expansion_row_key(row_id, expansion);
            // A key seen before drops the expansion, so the first row with it wins: keys a, b, a
            // write two rows and count as 2. The set takes a copy, which leaves `key` free to be
            // moved into the row.
            if (!seen_keys.insert(key).second) continue;
            table_row.key = std::move(key);
            // Copied, not moved, since further expansions of the same element need it too.
            table_row.location = location;
            table_row.group_indices = std::move(expansion.group_indices);
            table_row.groups = registry.rows_view();
            QUARVE_TABLES_TRY_VOID(write_table_csv_row(sink, std::move(table_row)));
            ++written;
        }
    }
    stage_elapsed_count("render_rows", clock, written);
    return {};
}

} // namespace quarve::tables
