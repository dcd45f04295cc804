/*
 * Renders one hierarchical table view as CSV: a header first, then the rows of a planned feature
 * tree, depth first. The render function finds the view, plans the tree, compiles the columns and
 * gathers notes, then hands the plan to `RowEmitter`, which walks it and writes row by row. Notes
 * travel in the header, so everything that can add one has to run before the header is written.
 * Parent links are row indexes taken from a running counter, so rows must reach the sink in the
 * order the walk produces them.
 */
#include "modeler/tables/hierarchical_table_render.hpp"

#include "modeler/bridge/checked_casts.hpp"
#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/cell_support.hpp"
#include "modeler/tables/chain_vocabulary.hpp"
#include "modeler/tables/column_compiler.hpp"
#include "modeler/tables/document_tier_scope.hpp"
#include "modeler/tables/document_tiers.hpp"
#include "modeler/tables/feature_plan.hpp"
#include "modeler/tables/filter_errors_note.hpp"
#include "modeler/tables/legacy_column.hpp"
#include "modeler/tables/log_targets.hpp"
#include "modeler/tables/profiling.hpp"
#include "modeler/tables/requirement_exposure.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/row_tree_utilities.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/table_cell.hpp"
#include "modeler/tables/table_rows.hpp"
#include "modeler/tables/view_display_name.hpp"
#include "modeler/tables/view_settings.hpp"

#include "platform/log/tracing.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>

namespace quarve::tables {

namespace tracing = platform::tracing;

namespace {

// Takes the labels by value, so sorting them leaves the plan's own list in its order. The stable
// sort keeps features with equal qualified names in the order they came in. An empty list gives no
// note.
std::optional<ViewNote> circular_references_note(std::vector<FeatureLabel> labels) {
    if (labels.empty()) return std::nullopt;
    std::ranges::stable_sort(labels, {}, &FeatureLabel::qualified_name);
    ViewNote note = view_note(
        ViewNoteKind::CircularReferences,
        labels.size() == 1
            ? fmt::format("Feature `{}` forms a circular or duplicate reference.", labels[0].name)
            : fmt::format("Features {} form circular or duplicate references.", fmt::join(quote_each(labels), ", ")));
    note.element_details = label_summaries(labels);
    note.count = saturating_count(labels.size());
    return note;
}

// Apart from the registry and the counters it only borrows, so the columns, library, compiler,
// sink and observer must outlive it. It is initialised by position in
// `render_hierarchical_table_view`, so reordering the fields means changing that call too. The one
// registry is shared by the rows of all nodes.
struct RowEmitter {
    const std::vector<ColumnSpec>& columns;
    bool fan;
    RowGroupRegistry registry;
    bridge::StdlibRef stdlib;
    bridge::CompilerRef compiler;
    TableCsvSink& sink;
    const TableRowObserver& observe;
    // Goes up before a row is built, so the row in progress has the zero-based index `rows - 1`.
    // It stays at the int32 maximum instead of overflowing.
    std::int32_t rows = 0;
    // Time spent building rows and handing them to the sink, reported every 1000 rows.
    ProfilingClock::duration building{};
    ProfilingClock::duration sending{};

    // Reports running totals, since the durations are not reset in between: 2500 rows give reports
    // at 1000 and 2000, and the final call from the render function reports all 2500.
    void report_durations() const {
        std::uint64_t count = rows < 1 ? 0 : static_cast<std::uint64_t>(rows);
        stage_duration_count("render_build_rows", building, count);
        stage_duration_count("render_stream_send", sending, count);
    }

    // The rows of every planned node, depth first, a node before its children. The walk keeps its
    // own stack: plans nest up to the feature tree's depth limit, deeper than a small thread's
    // call stack holds frames for.
    TablesResult<void> emit_forest(const std::vector<PlannedNode>& roots) {
        struct Siblings {
            const std::vector<PlannedNode>* nodes;
            std::size_t next;
            std::uint32_t level;
            std::int32_t parent;
        };
        // Top-level rows have no parent, which is written as -1.
        std::vector<Siblings> stack{{&roots, 0, 0, -1}};
        while (!stack.empty()) {
            Siblings& siblings = stack.back();
            if (siblings.next == siblings.nodes->size()) {
                stack.pop_back();
                continue;
            }
            // The node lives in the plan, not on the stack, so it stays valid when the push below
            // reallocates the stack. `siblings` does not, so it must not be read after that push;
            // the level is copied out for the same reason.
            const PlannedNode& node = (*siblings.nodes)[siblings.next++];
            const std::uint32_t level = siblings.level;
            // If root A gives two rows, they are rows 0 and 1 with parent -1, and `rows` is then
            // 2. A's child B is pushed with parent 2 - 1 = 1 and level 1.
            QUARVE_TABLES_TRY_VOID(emit_node_rows(node, level, siblings.parent));
            if (node.children.empty()) continue;
            if (level == std::numeric_limits<std::uint32_t>::max())
                return std::unexpected(TablesError::internal("hierarchy level overflow"));
            // The children point at this node's last row, or at the last row written before it.
            stack.push_back(Siblings{&node.children, 0, level + 1, rows - 1});
        }
        return {};
    }

    // Builds the node's row expansions, then turns each into cells and writes it before starting
    // the next. Level, parent and source link are the same for all rows of the node; the key and
    // group indexes come from the expansion. The first failure ends the render, with earlier rows
    // already in the sink.
    TablesResult<void> emit_node_rows(const PlannedNode& node, std::uint32_t level, std::int32_t parent) {
        QUARVE_TABLES_TRY(project, is_project_element(node.element.view()));
        std::optional<SourceLink> location = element_source_link(node.element.view());
        std::optional<bridge::ElementRef> usage;
        if (node.reaching_usage) usage = node.reaching_usage->view();
        auto clock = ProfilingClock::now();
        QUARVE_TABLES_TRY(expansions,
                          build_table_rows(node.element.view(), columns, registry, node.row_id, fan, usage));
        building += ProfilingClock::now() - clock;
        for (RowExpansion& expansion : expansions) {
            if (rows != std::numeric_limits<std::int32_t>::max()) ++rows;
            clock = ProfilingClock::now();
            TableRow row;
            row.cells.reserve(columns.size());
            // An expansion may hold fewer or more values than there are columns. Missing values
            // leave the row without that cell, and surplus values are dropped.
            std::size_t count = std::min(expansion.values.size(), columns.size());
            for (std::size_t c = 0; c < count; ++c) {
                QUARVE_TABLES_TRY(cell, build_table_cell(expansion.values[c], columns[c], stdlib, compiler));
                if (!project) library_elements_read_only_error(cell);
                // Runs after the library check, so for a repeated element this note is the one
                // that remains on the cell.
                if (node.duplicate) {
                    cell.editable = false;
                    cell.blocked = false;
                    cell.note = std::string("Editing is disabled \u2014 this element appears in multiple rows");
                }
                row.cells.insert_or_assign(columns[c].name, std::move(cell));
            }
            building += ProfilingClock::now() - clock;
            // The key is taken while the expansion is still whole; two lines below its group
            // indexes are moved out.
            row.key = expansion_row_key(node.row_id, expansion);
            row.location = location;
            row.group_indices = std::move(expansion.group_indices);
            row.groups = registry.rows_view();
            row.level = level;
            row.parent_row = parent;
            // Has to come before the write, which moves the row away. The observer's time falls
            // between the two clock readings and counts as neither building nor sending.
            if (observe) observe(row);
            clock = ProfilingClock::now();
            QUARVE_TABLES_TRY_VOID(write_table_csv_row(sink, std::move(row)));
            sending += ProfilingClock::now() - clock;
            if (rows % 1000 == 0) report_durations();
        }
        return {};
    }
};

} // namespace

TablesResult<void> render_hierarchical_table_view(bridge::ModelRef model, const ViewDefinitions& definitions,
                                                  std::string_view view_path, TableCsvSink& sink,
                                                  const TableRowObserver& observe) {
    // Lives until the function returns, so it spans the planning as well as the writing of rows.
    DocumentTierScope tiers;
    QUARVE_TABLES_TRY(found, find_view_by_path(model, view_path));
    if (!found) return std::unexpected(TablesError(TablesError::ViewNotFound{std::string(view_path)}));
    bridge::ViewUsageRef view = found->view();
    bridge::TypeRef view_type = expect_type_upcast(bridge::cast_type_ref(view.object()));
    // Worked out before the type check because the error message below and the planner both need
    // it.
    std::string display_name = display_name_of_view(view, view_path);
    QUARVE_TABLES_TRY(hierarchical, type_specializes(view_type, definitions.hierarchical_table_view.view()));
    if (!hierarchical)
        return std::unexpected(
            TablesError::internal(fmt::format("View \"{}\" is not a HierarchicalTableView", display_name)));
    QUARVE_TABLES_TRY(stdlib, bridge::model_lib(model));
    QUARVE_TABLES_TRY(plan, plan_feature_tree(view, display_name, stdlib.view()));

    QUARVE_TABLES_TRY(max_row_height, read_max_row_height(view_type));
    QUARVE_TABLES_TRY(global_filter, read_view_text_setting(view_type, "globalFilter"));
    QUARVE_TABLES_TRY(default_collapse, evaluate_expression(view_type, "defaultCollapse"));

    // Filled in the order the notes appear in the header: column compilation, applicability,
    // circular references, depth limit, then filter errors.
    std::vector<ViewNote> notes;
    QUARVE_TABLES_TRY(vocabulary, read_chain_vocabulary(model));
    QUARVE_TABLES_TRY(legacy, read_legacy_vocabulary(model, definitions.library_url));
    // Either vocabulary may be missing from the model; the compiler then gets a null pointer for
    // it.
    QUARVE_TABLES_TRY(columns, compile_column_chain(view, definitions, vocabulary ? &*vocabulary : nullptr,
                                                    legacy ? &*legacy : nullptr, notes));
    QUARVE_TABLES_TRY(column_order, read_column_order(view_type, columns));
    // One column with fan steps is enough to switch fanning on for the whole table.
    bool fan = std::ranges::any_of(columns, [](const ColumnSpec& column) { return column.fan_step_count != 0; });

    std::vector<bridge::Element> row_elements;
    collect_row_elements(plan.planned, row_elements);
    QUARVE_TABLES_TRY(applicability, check_column_applicability(columns, row_elements));
    for (ViewNote& note : applicability)
        notes.push_back(std::move(note));

    if (auto circular = circular_references_note(plan.tree.repeated)) notes.push_back(std::move(*circular));
    if (auto depth = feature_depth_note(plan.tree.too_deep)) {
        notes.push_back(view_note(ViewNoteKind::FeatureDepthLimit, std::move(depth->first)));
        notes.back().count = depth->second;
    }
    // Compares against the room left rather than adding first, because an unsigned sum would wrap:
    // with 10 plan errors, the root count may be at most the maximum minus 10.
    if (plan.root_filter_errors > std::numeric_limits<std::uint32_t>::max() - plan.plan_filter_errors)
        return std::unexpected(TablesError::internal("overflow when counting filter errors"));
    if (plan.root_filter_errors + plan.plan_filter_errors > 0) notes.push_back(view_note(ViewNoteKind::FilterErrorsSkipped, filter_errors_skipped_text()));

    QUARVE_TABLES_TRY(requirements,
                      requirement_filter_flags(model, view, stdlib.view(), false, log_targets::hierarchical_render));

    TableHeader header;
    header.column_ids = column_names(columns);
    header.descriptors = build_column_descriptors(columns);
    header.notes = std::move(notes);
    header.column_order = std::move(column_order);
    header.global_filter = std::move(global_filter);
    header.max_row_height = max_row_height;
    header.level_column = true;
    header.default_collapse = default_collapse;
    header.requirement_usage_passes = requirements.usage;
    header.requirement_definition_passes = requirements.definition;
    // This is the first use of the sink. A failure above leaves it unwritten, while a failure
    // below leaves a header and perhaps some rows.
    QUARVE_TABLES_TRY_VOID(write_table_csv_header(sink, std::move(header)));

    auto clock = ProfilingClock::now();
    QUARVE_TABLES_TRY(compiler, bridge::new_expression_compiler(100000, 1000));
    RowEmitter emitter{columns, fan, {}, stdlib.view(), compiler.view(), sink, observe};
    QUARVE_TABLES_TRY_VOID(emitter.emit_forest(plan.planned));
    stage_elapsed_count("render_rows", clock, emitter.rows < 1 ? 0 : static_cast<std::uint64_t>(emitter.rows));
    emitter.report_durations();
    return {};
}

} // namespace quarve::tables
