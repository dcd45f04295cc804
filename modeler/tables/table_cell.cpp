/*
 * Turns the outcome of one column's chain into the cell a grid shows. The cases without values are
 * settled first: an invalid column, no outcome, a step that does not apply, an empty result.
 * Otherwise each element becomes a text item, the items are joined into one cell, and facts about
 * them are gathered on the way. `cell_edit_reason` turns those facts into the reason that decides
 * whether the cell can be edited, so they must be complete before it is called.
 */
#include "modeler/tables/table_cell.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/cell_edit_reason.hpp"
#include "modeler/tables/cell_value_text.hpp"
#include "modeler/tables/document_tiers.hpp"
#include "modeler/tables/result_try.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include <fmt/format.h>

namespace quarve::tables {

namespace {

constexpr std::string_view not_editable = "Not editable in this view";

// The column's own text wins even when it is empty; "N/A" appears only when none was set. The cell
// stays read-only because `editable` is left at its default of false.
TableCell not_applicable_cell(const ColumnSpec& column, std::string note) {
    TableCell cell;
    cell.text = column.not_applicable_value.value_or("N/A");
    cell.note = std::move(note);
    cell.not_applicable = true;
    return cell;
}

// A cell standing for a value that is not there; with a target and an editable column it can be
// filled in.
TableCell default_cell(const ColumnSpec& column, const ValueTextItem* target, bool empty_target) {
    TableCell cell;
    cell.text = column.default_value.value_or("");
    cell.is_default = true;
    // `empty_target` stands in for a missing item when a value could be created where none exists.
    // Either way the column itself must be editable too.
    if ((target == nullptr && !empty_target) || !column_is_editable(column)) {
        cell.note = std::string(not_editable);
        return cell;
    }
    cell.editable = true;
    // An editor needs the item's options and kind to offer a choice. A cell for a value yet to be
    // created has no item to take them from, so these fields keep their defaults.
    if (target != nullptr) {
        cell.option_names = target->option_names;
        cell.option_qualified_names = target->option_qualified_names;
        cell.value_notes = target->notes;
        cell.multi_valued = target->multi_valued;
        cell.value_kind = target->value_kind;
    }
    cell.has_notes = !cell.value_notes.empty();
    return cell;
}

// Having no reason is what makes a cell editable. All three fields are overwritten, including a
// note that `default_cell` set before.
void apply_reason(TableCell& cell, const CellEditReason& reason) {
    cell.editable = !reason.reason;
    cell.blocked = reason.blocked;
    cell.note = reason.reason;
}

// Ways in which a value comes from somewhere other than the row's own element, each passed on
// separately as an edit fact.
struct InheritedCases {
    bool through_feature = false;
    bool non_default = false;
    bool constraint_without_name = false;
};

TablesResult<InheritedCases> inherited_cases(const ChainOutcome& value, const ColumnSpec& column,
                                             const ValueTextItem& item, bridge::ElementRef element) {
    bool inherited = false;
    // Ownership is compared only when the last step navigates features and the input of that step
    // is known; otherwise the value does not count as inherited here. `value.owned_elsewhere` is
    // still honoured below.
    if (!column.steps.empty() && step_navigates_features(column.steps.back()) && value.input) {
        QUARVE_TABLES_TRY(elsewhere, is_owned_elsewhere(element, value.input->view()));
        inherited = elsewhere;
    }
    InheritedCases cases;
    // For these two representations an inherited element counts as reached through a feature, even
    // if the chain itself did not mark it as owned elsewhere.
    bool by_owner =
        column.representation == col_rep::specific_documentation || column.representation == col_rep::language;
    cases.through_feature = value.owned_elsewhere || (by_owner && inherited);
    cases.non_default = inherited && item.non_default_value;
    if (column.representation == col_rep::feature_value && inherited) {
        // The name matters only for an inherited feature value, so other cells are spared the read
        // and its possible failure.
        QUARVE_TABLES_TRY(name, bridge::element_name(element));
        cases.constraint_without_name = !name.has_value();
    }
    return cases;
}

// Where an editor changes the cell: the distinct places of the items' elements (one per document
// and end position; elements without an end are skipped), or, for one declared (short) name of
// a project element, the place of that name.
TablesResult<std::vector<SourceLink>> value_locations(const ColumnSpec& column,
                                                      const std::vector<ValueTextItem>& items) {
    std::vector<SourceLink> links;
    if (!representation_is_editable(column.representation)) return links;
    std::vector<bridge::ElementRef> elements;
    for (const ValueTextItem& item : items)
        for (const bridge::Element& element : item.elements)
            elements.push_back(element.view());
    bool names = column.representation == col_rep::declared_name ||
                 column.representation == col_rep::declared_short_name;
    // With two or more elements there is no single name to point at, so the end positions below
    // are used instead.
    if (names && elements.size() == 1) {
        QUARVE_TABLES_TRY(project, is_project_element(elements.front()));
        if (project) {
            auto range = read_name_range(elements.front(), column.representation == col_rep::declared_short_name);
            // A name range that cannot be read gives no link at all; it does not fall back to the
            // element's end.
            return range ? name_range_links(std::move(*range)) : links;
        }
    }
    std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>> seen;
    for (bridge::ElementRef element : elements) {
        std::optional<SourceLink> link = element_source_link(element);
        if (!link || !link->end_line || !link->end_character) continue;
        if (seen.emplace(link->url, *link->end_line, *link->end_character).second) links.push_back(std::move(*link));
    }
    return links;
}

} // namespace

// The order of the checks matters: each early return rules out a state that the code after it
// relies on not meeting.
TablesResult<TableCell> build_table_cell(const std::optional<ChainOutcome>& value, const ColumnSpec& column,
                                         bridge::StdlibRef stdlib, bridge::CompilerRef compiler) {
    if (column.problem) {
        TableCell cell;
        cell.note = "This column's navigation chain is invalid \u2014 see the banner above.";
        cell.blocked = true;
        return cell;
    }
    if (!value) {
        TableCell cell;
        cell.note = std::string(not_editable);
        return cell;
    }
    if (const auto* na = std::get_if<step_result::NotApplicable>(&value->result)) {
        if (na->element_label)
            return not_applicable_cell(
                column, fmt::format("`{}` is not applicable for `{}`", na->calculation, *na->element_label));
        return not_applicable_cell(column,
                                   fmt::format("`{}` is not applicable for this `{}`", na->calculation, na->type_name));
    }
    // `NotApplicable` has returned above, so the result is expected to hold `Values`; `std::get`
    // would throw on anything else.
    const auto& values = std::get<step_result::Values>(value->result);
    bool ambiguous = values.truncated;
    if (values.elements.empty()) {
        bool feature_exists = value->feature_exists;
        // An empty cell can be filled in only if the feature exists, belongs here and the result
        // was not cut short. The test for empty steps must come before `back()`, which is
        // undefined on an empty vector.
        bool creatable = column.representation == col_rep::feature_value && !column.steps.empty() &&
                         step_creates_value(column.steps.back()) && feature_exists && !ambiguous &&
                         !value->owned_elsewhere;
        if (column.steps.empty()) return not_applicable_cell(column, "Not applicable to this row");
        // A last step that forbids editing still shows the column's default when the feature
        // exists, rather than "N/A". With the default unset, that is an empty text.
        if (step_forbids_editing(column.steps.back()) && feature_exists)
            return default_cell(column, nullptr, creatable);
        if (creatable) return default_cell(column, nullptr, true);
        return not_applicable_cell(column, "Not applicable to this row");
    }

    std::vector<ValueTextItem> items;
    items.reserve(values.elements.size());
    for (const bridge::Element& element : values.elements) {
        QUARVE_TABLES_TRY(item, cell_value_text(element.view(), column.representation, column.representation_argument,
                                                stdlib, compiler));
        items.push_back(std::move(item));
    }
    InheritedCases inherited;
    // Inheritance is worked out for a lone item only. With several, the flags stay false and the
    // count itself is passed on as a fact.
    if (items.size() == 1) {
        QUARVE_TABLES_TRY(cases, inherited_cases(*value, column, items.front(), values.elements.front().view()));
        inherited = cases;
    }
    // The values are given by position, so they must follow the member order of `CellEditFacts`.
    // `conformance` and `quantity` are replaced further down, but only when there is one item and
    // it has text.
    CellEditFacts facts{ambiguous,
                        items.size() != 1,
                        items.size() == 1 && items.front().edit_candidate,
                        inherited.through_feature,
                        inherited.non_default,
                        inherited.constraint_without_name,
                        2,
                        false};

    bool any_text = std::ranges::any_of(items, [](const ValueTextItem& item) { return item.has_text; });
    // Elements were found but none has text, so the cell shows the column's default. The lone item
    // is passed as target only if nothing speaks against editing it; otherwise the reason replaces
    // the default cell's note.
    if (!any_text) {
        bool target = items.size() == 1 && items.front().edit_candidate && !ambiguous && !inherited.through_feature &&
                      !inherited.non_default && !inherited.constraint_without_name;
        TableCell cell = default_cell(column, target ? &items.front() : nullptr, false);
        if (!target) apply_reason(cell, cell_edit_reason(column, facts));
        return cell;
    }

    TableCell cell;
    std::vector<std::string> texts;
    for (ValueTextItem& item : items) {
        // Items without text are left out of the join, so "a", nothing and "c" give "a, c" with no
        // empty place between. The segments and notes are moved out of the items here; only their
        // other fields may be read afterwards.
        if (item.has_text) texts.push_back(item.text);
        for (TextPiece& piece : item.segments)
            cell.segments.push_back(std::move(piece));
        for (CellNote& note : item.notes)
            cell.value_notes.push_back(std::move(note));
    }
    // Relies on the order of the representations: `documentation` and those after it are joined by
    // a blank line, earlier ones by a comma. A representation added after it gets paragraphs too.
    bool paragraphs = column.representation >= col_rep::documentation;
    cell.text = fmt::format("{}", fmt::join(texts, paragraphs ? "\n\n" : ", "));
    if (items.size() == 1) {
        const ValueTextItem& item = items.front();
        if (inherited.non_default)
            cell.value_notes.push_back(
                {CellNoteKind::InheritedNonDefault, std::string(inherited_default_edit_note), std::nullopt});
        if (inherited.constraint_without_name)
            cell.value_notes.push_back({CellNoteKind::InheritedConstraintWithoutName,
                                        std::string(inherited_constraint_edit_note), std::nullopt});
        cell.option_names = item.option_names;
        cell.option_qualified_names = item.option_qualified_names;
        cell.multi_valued = item.multi_valued;
        cell.value_kind = item.value_kind;
        facts.conformance = item.conformance;
        facts.quantity = item.quantity_value;
    }
    QUARVE_TABLES_TRY(locations, value_locations(column, items));
    cell.value_locations = std::move(locations);
    // Computed only now, because the notes about inheritance were added after those of the items.
    cell.has_notes = !cell.value_notes.empty();
    apply_reason(cell, cell_edit_reason(column, facts));
    return cell;
}

} // namespace quarve::tables
