/*
 * Decides whether a table cell can be edited and, if not, which text explains it. Checks on the
 * column's representation and last step come together in column_is_editable; cell_edit_reason
 * combines them with the facts about one cell. Its tests run in a fixed order and the first that
 * applies gives the text, so moving one changes what users read.
 */
#include "modeler/tables/cell_edit_reason.hpp"

namespace quarve::tables {

bool representation_is_editable(ColRep representation) {
    switch (representation) {
    case col_rep::declared_name:
    case col_rep::declared_short_name:
    case col_rep::feature_value:
    case col_rep::specific_documentation:
    case col_rep::language: return true;
    default: return false;
    }
}

bool step_forbids_editing(const ChainStep& step) {
    switch (step.family) {
    case CalculationFamily::Usage:
    case CalculationFamily::NamedUsage:
    case CalculationFamily::RequirementConstraints:
    case CalculationFamily::UsageHTV: return false;
    // A family not listed above forbids editing, so a new one stays read-only until it is added.
    default: return true;
    }
}

bool step_creates_value(const ChainStep& step) { return step.family == CalculationFamily::NamedUsage; }

// Narrower than the list in step_forbids_editing: UsageHTV allows editing but does not count as
// navigating features.
bool step_navigates_features(const ChainStep& step) {
    return step.family == CalculationFamily::Usage || step.family == CalculationFamily::NamedUsage ||
           step.family == CalculationFamily::RequirementConstraints;
}

bool column_is_editable(const ColumnSpec& column) {
    if (column.problem || !representation_is_editable(column.representation)) return false;
    // Only the last step counts, so a chain may pass through a forbidding step and still end in an
    // editable one. Without steps the representation alone decides.
    return column.steps.empty() || !step_forbids_editing(column.steps.back());
}

CellEditReason cell_edit_reason(const ColumnSpec& column, const CellEditFacts& facts) {
    auto blocked = [](std::string_view text) { return CellEditReason{std::string(text), true}; };
    // Tested before the column, so an ambiguous match is reported even where the column could not
    // be edited anyway.
    if (facts.ambiguous)
        return blocked("The model has more than one match here; only the first is shown, so this cell is read-only");
    if (!column_is_editable(column)) return {"Not editable in this view", false};
    if (facts.several_items) return blocked("This cell shows several elements at once and cannot be edited");
    if (facts.edit_candidate) {
        if (facts.through_inherited_feature)
            return blocked("This cell is reached through an inherited feature and editing it would change the base "
                           "element \u2014 navigate from the owning element instead");
        // The inheritance reasons come before conformance, so an inherited value is refused even
        // when it fits its type.
        if (facts.inherited_non_default) return blocked(inherited_default_edit_note);
        if (facts.inherited_constraint_without_name) return blocked(inherited_constraint_edit_note);
        if (facts.conformance == 2) {
            if (facts.quantity) return {"This is a quantity value and does not support editing.", false};
            // The one result without a reason, and so the only way a cell becomes editable.
            return {};
        }
        // 1 means that some values do not fit; 0 falls through to the text about a missing single
        // type.
        if (facts.conformance == 1)
            return blocked("Some values do not conform to the attribute's type. Resolve in model to enable editing.");
        return blocked("Editing multiple values requires the attribute to be explicitly typed by a single "
                       "enumeration, Integer, or Rational type.");
    }
    if (column.representation == col_rep::feature_value) return {"Only attribute values can be edited", false};
    return {"Not editable in this view", false};
}

} // namespace quarve::tables
