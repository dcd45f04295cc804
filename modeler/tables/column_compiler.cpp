/*
 * Turns the column views of a table view into column specs, and afterwards tests whether their
 * first steps apply to the rows. Each column is first classified as legacy or chain based, then
 * its steps are compiled, fan-outs are compared across columns, and the display settings are read.
 * Two kinds of failure run side by side. A failed read or clashing fan-outs end the whole
 * compilation, whereas a faulty chain is kept as the column's `problem`, which empties its steps
 * and adds a note while the other columns go on.
 */
#include "modeler/tables/column_compiler.hpp"

#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/chain_execution.hpp"
#include "modeler/tables/chain_validation.hpp"
#include "modeler/tables/column_reads.hpp"
#include "modeler/tables/evaluator_limits.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/legacy_column.hpp"
#include "modeler/tables/log_targets.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/usage_navigation.hpp"
#include "modeler/tables/view_settings.hpp"
#include "platform/log/tracing.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace quarve::tables {
namespace {

// `text` is the full message and `detail` the bare part of it, without the column prefix that
// callers put into `text`.
ViewNote column_note(ViewNoteKind kind, std::string text, const std::string& column, const std::string& detail) {
    ViewNote note = view_note(kind, std::move(text));
    note.column = column;
    note.column_detail = detail;
    return note;
}

namespace tracing = platform::tracing;

// What the first pass learns of one column.
struct Declaration {
    std::optional<std::uint8_t> legacy_type;
    // Set only for a column in the legacy notation; its presence, not the type index, is what
    // later code tests.
    std::optional<LegacyColumn> legacy;
    // Stays empty for legacy columns, so these take no part in the fan-out comparison.
    std::vector<ChainCall> calls;
    std::optional<std::string> problem;
};

// The `ColumnType` index a column binds `featureToRender` to, when it uses the legacy notation.
TablesResult<std::optional<std::uint8_t>> legacy_column_type(bridge::ViewUsageRef column,
                                                             const LegacyVocabulary& legacy) {
    using Result = std::optional<std::uint8_t>;
    // The column's own attribute wins over inherited ones. The default-binding test further down
    // runs only for an inherited attribute, so an own binding counts even when it is a default.
    QUARVE_TABLES_TRY(own, own_attribute_named(column, "featureToRender"));
    std::optional<bridge::AttributeUsage> attribute = std::move(own);
    bool inherited = false;
    if (!attribute) {
        QUARVE_TABLES_TRY(features, inherited_features_of(column));
        QUARVE_TABLES_TRY(found, first_attribute_named(features, "featureToRender"));
        attribute = std::move(found);
        inherited = true;
    }
    if (!attribute) return Result();
    QUARVE_TABLES_TRY(expression, bridge::feature_feature_value_expression(attribute->view()));
    if (!expression) return Result();
    if (inherited) {
        // The library's own default binding does not make a column legacy.
        QUARVE_TABLES_TRY(value, bridge::feature_feature_value(attribute->view()));
        if (!value) return Result();
        QUARVE_TABLES_TRY(is_default, bridge::feature_value_is_default(value->view()));
        if (is_default) return Result();
    }
    QUARVE_TABLES_TRY(referenced, referenced_feature(expression->view()));
    if (!referenced) return Result();
    // Matching goes by element id, so a value that refers to a feature outside `column_types`
    // leaves the column in the current notation.
    auto found = legacy.column_types.find(referenced->id);
    if (found == legacy.column_types.end()) return Result();
    return Result(found->second);
}

// Gathers the text settings and the constraint type of the old notation and leaves it to
// `legacy_column_chain` to turn them into steps and a representation. All of them are read
// whatever the column type is, so a failed read of a setting fails the column even if its type has
// no use for it.
TablesResult<LegacyColumn> map_legacy_column(bridge::ViewUsageRef column, std::uint8_t column_type,
                                             const LegacyVocabulary& legacy) {
    LegacyAttributes attributes;
    QUARVE_TABLES_TRY(attribute_name, read_column_text_setting(column, "attributeName"));
    attributes.attribute_name = std::move(attribute_name);
    QUARVE_TABLES_TRY(feature_name, read_column_text_setting(column, "featureName"));
    attributes.feature_name = std::move(feature_name);
    QUARVE_TABLES_TRY(documentation_name, read_column_text_setting(column, "documentationName"));
    attributes.documentation_name = std::move(documentation_name);
    QUARVE_TABLES_TRY(constraint_name, read_column_text_setting(column, "constraintName"));
    attributes.constraint_name = std::move(constraint_name);
    QUARVE_TABLES_TRY(constraint_type, read_legacy_constraint_type(column, legacy));
    attributes.constraint_type = constraint_type;
    QUARVE_TABLES_TRY(constraint_language, read_column_text_setting(column, "constraintLanguage"));
    attributes.constraint_language = std::move(constraint_language);
    return legacy_column_chain(column_type, attributes);
}

TablesResult<Declaration> classify_declaration(bridge::ViewUsageRef column, const ChainVocabulary* vocabulary,
                                               const LegacyVocabulary* legacy) {
    Declaration declaration;
    // The legacy notation is tested first and ends the classification, so a legacy column's
    // `columnFeature` is never looked at.
    if (legacy) {
        QUARVE_TABLES_TRY(column_type, legacy_column_type(column, *legacy));
        if (column_type) {
            QUARVE_TABLES_TRY(mapped, map_legacy_column(column, *column_type, *legacy));
            declaration.legacy_type = column_type;
            // Copied before `mapped` is moved away on the next line; the order must stay.
            declaration.problem = mapped.problem;
            declaration.legacy = std::move(mapped);
            return declaration;
        }
    }
    // Without a vocabulary no chain can be read. The column then has neither calls nor a problem
    // and ends up with no steps and no note.
    if (!vocabulary) return declaration;
    QUARVE_TABLES_TRY(feature, read_column_feature(column));
    if (!feature) {
        declaration.problem = "this column declares no `columnFeature`; it cannot be resolved to a navigation chain";
        return declaration;
    }
    // The macro passes on a failed read, while `chain` itself may still hold a problem with the
    // chain's structure. Only the latter is stored on the column.
    QUARVE_TABLES_TRY(chain, read_column_chain(feature->view(), *vocabulary));
    if (chain)
        declaration.calls = std::move(chain->calls);
    else
        declaration.problem = std::move(chain.error());
    return declaration;
}

// The representation of a column in the current notation, with its deprecation note.
struct Representation {
    ColRep member = col_rep::qualified_name;
    std::optional<std::string> note;
};

// The `ColRep` member the attribute's own value (`= ColRep::x`) names.
TablesResult<std::optional<Representation>> bound_representation(bridge::AttributeUsageRef attribute,
                                                                 const ChainVocabulary& vocabulary) {
    using Result = std::optional<Representation>;
    QUARVE_TABLES_TRY(value, bridge::feature_feature_value(attribute));
    if (!value) return Result();
    QUARVE_TABLES_TRY(expression, bridge::feature_feature_value_expression(attribute));
    if (!expression) return Result();
    QUARVE_TABLES_TRY(referenced, referenced_feature(expression->view()));
    if (!referenced) return Result();
    auto found = vocabulary.representations.find(referenced->id);
    // A value that names something other than a known member counts as no binding, so the caller
    // goes on to the attribute's specializations.
    if (found == vocabulary.representations.end()) return Result();
    Representation representation{found->second, std::nullopt};
    QUARVE_TABLES_TRY(is_default, bridge::feature_value_is_default(value->view()));
    // Only a value bound with `=` gets the note; a default value selects the same member silently.
    if (!is_default) {
        QUARVE_TABLES_TRY(member_name, bridge::element_name(referenced->referent.view()));
        representation.note = representation_deprecation_note(member_name);
    }
    return Result(std::move(representation));
}

// The `ColRep` member reached through the attribute's specializations (`:> ColRep::x`). Types
// of the library's own document are not walked through.
TablesResult<std::optional<ColRep>> subsetted_representation(bridge::AttributeUsageRef attribute,
                                                             const ChainVocabulary& vocabulary,
                                                             std::string_view library_url) {
    std::vector<bridge::Type> stack;
    stack.push_back(bridge::upcast_into_type(attribute.to_owned()));
    // Keyed by object identity, so a type reached by two paths is expanded once and a cycle of
    // specializations ends.
    IdentitySet visited;
    while (!stack.empty()) {
        bridge::Type current = std::move(stack.back());
        stack.pop_back();
        if (!visited.insert(current.object())) continue;
        QUARVE_TABLES_TRY(targets, explicit_heritage_targets(current, false));
        for (bridge::Element& target : targets) {
            QUARVE_TABLES_TRY(id, bridge::element_element_id(target));
            auto found = vocabulary.representations.find(id);
            // The match is tested before the document check, so a member inside the library's own
            // document is still found although its supertypes are not followed.
            if (found != vocabulary.representations.end()) return std::optional<ColRep>(found->second);
            QUARVE_TABLES_TRY(url, element_document_url(target));
            if (url == library_url) continue;
            if (auto type = bridge::cast_type(target.object())) stack.push_back(std::move(*type));
        }
    }
    return std::optional<ColRep>();
}

// Tries the column's own attribute, then the first of that name among its features. On the
// attribute found, a bound value beats a specialization. If neither names a member, the column
// falls back to `qualified_name` and no problem is raised.
TablesResult<Representation> resolve_representation(bridge::ViewUsageRef column, const ChainVocabulary& vocabulary,
                                                    std::string_view library_url) {
    QUARVE_TABLES_TRY(own, own_attribute_named(column, "featureRepresentation"));
    std::optional<bridge::AttributeUsage> attribute = std::move(own);
    if (!attribute) {
        QUARVE_TABLES_TRY(features, features_of(column));
        QUARVE_TABLES_TRY(found, first_attribute_named(features, "featureRepresentation"));
        attribute = std::move(found);
    }
    if (attribute) {
        QUARVE_TABLES_TRY(bound, bound_representation(attribute->view(), vocabulary));
        if (bound) return std::move(*bound);
        QUARVE_TABLES_TRY(subsetted, subsetted_representation(attribute->view(), vocabulary, library_url));
        if (subsetted) return Representation{*subsetted, std::nullopt};
    }
    tracing::emit({tracing::Level::Debug,
                   std::string(log_targets::chain_column),
                   "`featureRepresentation` names no `ColRep` member; using the default",
                   {}});
    return Representation{};
}

// Sets `fall_back` when a float evaluation is worth trying: after a failed evaluation, no integer,
// or a number below 1. An integer above the 32-bit range gives nothing and leaves the flag unset,
// so the caller takes the default width at once.
std::optional<std::int32_t> integer_width(bridge::CompilerRef compiler, bridge::ExpressionRef expression,
                                          bool& fall_back) {
    auto value = bridge::eval_this_evaluate_integer(compiler, expression);
    if (!value || !value->first || *value->first < 1) {
        fall_back = true;
        return std::nullopt;
    }
    if (*value->first > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(*value->first);
}

// Drops the fraction, so 120.7 becomes 120. Infinite, NaN and oversized numbers are turned away
// before the cast, because converting a value the integer type cannot hold is undefined behaviour.
std::optional<std::int32_t> float_width(bridge::CompilerRef compiler, bridge::ExpressionRef expression) {
    auto value = bridge::eval_this_evaluate_float(compiler, expression);
    if (!value || !value->first) return std::nullopt;
    double number = *value->first;
    if (!std::isfinite(number) || number <= 0) return std::nullopt;
    double truncated = std::trunc(number);
    if (truncated > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(truncated);
}

// Tries the value as an integer first and as a float second. A missing attribute, a missing value
// or an expression that yields no usable number gives `default_column_width`; a failed evaluation
// does not fail the render, but a failed read of the model does.
TablesResult<std::int32_t> read_column_width(bridge::ViewUsageRef column) {
    QUARVE_TABLES_TRY(features, features_of(column));
    QUARVE_TABLES_TRY(attribute, first_attribute_named(features, "columnWidth"));
    if (!attribute) return default_column_width;
    QUARVE_TABLES_TRY(expression, bridge::feature_feature_value_expression(attribute->view()));
    if (!expression) return default_column_width;
    // The step and depth limits bound how much work a width expression may cause.
    QUARVE_TABLES_TRY(compiler, bridge::new_expression_compiler(evaluator_steps, evaluator_depth));
    bool fall_back = false;
    if (auto width = integer_width(compiler.view(), expression->view(), fall_back)) return *width;
    if (!fall_back) return default_column_width;
    return float_width(compiler.view(), expression->view()).value_or(default_column_width);
}

// True for the hierarchical column definition itself and for views that specialize it. When the
// definitions hold no such column, no view is a tree column.
TablesResult<bool> is_tree_column(bridge::ViewUsageRef column, const ViewDefinitions& definitions) {
    if (!definitions.hierarchical_column) return false;
    bridge::ElementRef tree = definitions.hierarchical_column->view();
    QUARVE_TABLES_TRY(tree_id, bridge::element_element_id(tree));
    QUARVE_TABLES_TRY(id, bridge::element_element_id(column));
    if (id == tree_id) return true;
    QUARVE_TABLES_TRY(specializes, type_specializes(column, tree));
    return specializes;
}

// One position in the shared fan-out chain. The id decides whether two columns agree; the name
// only serves the error message.
struct FanAnchor {
    bridge::ElementId id;
    std::string display_name;
};

// Every column's fan-outs must extend one common chain of named refs.
TablesResult<void> check_fan_out_chain(const std::vector<Declaration>& declarations) {
    std::vector<FanAnchor> common;
    for (const Declaration& declaration : declarations) {
        // Counts only this column's fan-outs. Other calls between them do not advance it, so
        // columns may differ in their remaining steps.
        std::size_t position = 0;
        for (const ChainCall& call : declaration.calls) {
            if (call.form != StepForm::Fan) continue;
            if (!call.ref)
                return std::unexpected(TablesError(
                    TablesError::Message{"internal error: a fan-out step has no anchor; please contact support"}));
            QUARVE_TABLES_TRY(id, bridge::element_element_id(call.ref->view()));
            QUARVE_TABLES_TRY(name, element_display_name(call.ref->view()));
            // Within the known chain the ids must agree; past its end the column extends it. With
            // a first column fanning over a, b, a second over a alone or over a, b, c passes, but
            // one over a, c fails at position 1.
            if (position < common.size()) {
                const FanAnchor& existing = common[position];
                if (existing.id != id)
                    return std::unexpected(TablesError(TablesError::Message{fmt::format(
                        "`{}` and `{}` fan out in parallel, but a table's fan-outs must form a single chain. Reuse "
                        "`{}` for both columns, or chain `{}` through it.",
                        existing.display_name, name, existing.display_name, name)}));
            } else {
                common.push_back({id, std::move(name)});
            }
            ++position;
        }
    }
    return {};
}

} // namespace

// Works in two loops with the fan-out check between them. The first settles every column's steps
// and problem, so that the check sees only usable columns; the second fills in the remaining
// settings and moves names and elements out of `columns`.
TablesResult<std::vector<ColumnSpec>>
compile_column_chain(bridge::ViewUsageRef view, const ViewDefinitions& definitions, const ChainVocabulary* vocabulary,
                     const LegacyVocabulary* legacy_vocabulary, std::vector<ViewNote>& notes) {
    QUARVE_TABLES_TRY(columns, collect_column_views(view, definitions));
    std::vector<Declaration> declarations;
    declarations.reserve(columns.size());
    for (const ColumnView& column : columns) {
        QUARVE_TABLES_TRY(declaration, classify_declaration(column.second.view(), vocabulary, legacy_vocabulary));
        declarations.push_back(std::move(declaration));
    }
    // Decided even without columns, so a failing read still fails the render.
    QUARVE_TABLES_TRY(hierarchical, type_specializes(view, definitions.hierarchical_table_view.view()));
    if (columns.empty()) return std::vector<ColumnSpec>();

    std::vector<ColumnSpec> specs(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Declaration& declaration = declarations[i];
        ColumnSpec& spec = specs[i];
        bridge::ViewUsageRef column = columns[i].second.view();
        if (declaration.legacy) {
            spec.steps = declaration.legacy->steps;
        } else if (!declaration.calls.empty() && !declaration.problem) {
            // `vocabulary` cannot be null here: calls are only filled in after
            // `classify_declaration` has tested it.
            QUARVE_TABLES_TRY(steps, compile_chain_steps(declaration.calls, *vocabulary));
            if (steps)
                spec.steps = std::move(*steps);
            else
                declaration.problem = std::move(steps.error());
            // Stays 0 if compiling failed, as `spec.steps` is then still empty.
            spec.fan_step_count =
                static_cast<std::uint32_t>(std::ranges::count(spec.steps, StepForm::Fan, &ChainStep::form));
        }
        QUARVE_TABLES_TRY(tree, is_tree_column(column, definitions));
        spec.is_tree_column = tree;
        // A problem found earlier is kept, so each column reports its first one only.
        if (tree && !declaration.problem && spec.fan_step_count != 0) {
            declaration.problem = "the tree column (`hierarchicalColumn`) cannot contain a `Fan` step. Fan-out is "
                                  "only supported in regular columns.";
        } else if (!hierarchical && !declaration.problem && !spec.steps.empty() &&
                   spec.steps.front().family == CalculationFamily::UsageHTV) {
            declaration.problem = "`UsageHTV` is only available in a `HierarchicalTableView` \u2014 it names the usage "
                                  "the hierarchy reached the row through, and this view has no hierarchy.";
        }
        // Clearing the calls as well keeps a faulty column out of the fan-out check, where a clash
        // would fail the whole table and not just this column.
        if (declaration.problem) {
            spec.steps.clear();
            spec.fan_step_count = 0;
            declaration.calls.clear();
        }
    }
    QUARVE_TABLES_TRY_VOID(check_fan_out_chain(declarations));

    for (std::size_t i = 0; i < columns.size(); ++i) {
        Declaration& declaration = declarations[i];
        ColumnSpec& spec = specs[i];
        bridge::ViewUsageRef column = columns[i].second.view();
        if (declaration.legacy) {
            spec.representation = declaration.legacy->representation;
            spec.representation_argument = declaration.legacy->representation_argument;
            spec.deprecation_note = declaration.legacy->deprecation_note;
        } else if (vocabulary) {
            QUARVE_TABLES_TRY(representation, resolve_representation(column, *vocabulary, definitions.library_url));
            spec.representation = representation.member;
            spec.deprecation_note = std::move(representation.note);
            // Only these two representations take an argument, each from its own setting; for the
            // others the name is empty and nothing is read.
            std::string_view setting = representation.member == col_rep::language                 ? "languageName"
                                       : representation.member == col_rep::specific_documentation ? "documentationName"
                                                                                                  : "";
            if (!setting.empty()) {
                QUARVE_TABLES_TRY(argument, read_column_text_setting(column, setting));
                spec.representation_argument = std::move(argument);
            }
        }
        QUARVE_TABLES_TRY(default_value, resolve_namespace_expression(column, "defaultValue"));
        // Copied and not moved, because a legacy column uses the same value again below as its
        // not-applicable value.
        spec.default_value = default_value;
        // Must run before the name and the problem are moved into the spec at the end of the loop
        // body.
        if (declaration.problem)
            notes.push_back(column_note(ViewNoteKind::ColumnChainInvalid,
                                        fmt::format("Column `{}`: {}", columns[i].first, *declaration.problem),
                                        columns[i].first, *declaration.problem));
        if (declaration.legacy) {
            spec.not_applicable_value = std::move(default_value);
        } else {
            QUARVE_TABLES_TRY(not_applicable, resolve_namespace_expression(column, "notApplicableValue"));
            spec.not_applicable_value = std::move(not_applicable);
        }
        QUARVE_TABLES_TRY(width, read_column_width(column));
        spec.width = width;
        QUARVE_TABLES_TRY(filter, resolve_namespace_expression(column, "columnFilter"));
        spec.column_filter = std::move(filter);
        QUARVE_TABLES_TRY(id, bridge::element_element_id(column));
        spec.column_id = id.text();
        spec.name = std::move(columns[i].first);
        // `column` is a view of the object moved here, so every read through it has to come
        // earlier.
        spec.element = bridge::upcast_into_element(std::move(columns[i].second));
        spec.problem = std::move(declaration.problem);
        spec.is_legacy = declaration.legacy.has_value();
    }

    // Brings the first tree column to the front and keeps the order of the rest: A, B, Tree, C
    // becomes Tree, A, B, C.
    auto tree = std::ranges::find_if(specs, &ColumnSpec::is_tree_column);
    if (tree != specs.end() && tree != specs.begin()) std::rotate(specs.begin(), tree, tree + 1);
    return specs;
}

// Reports columns whose first step yields values for no row. Later steps are not tried, so a
// column without a note may still come out empty. With no rows there is nothing to judge by, and
// no notes are given.
TablesResult<std::vector<ViewNote>> check_column_applicability(const std::vector<ColumnSpec>& columns,
                                                               const std::vector<bridge::Element>& rows) {
    std::vector<ViewNote> notes;
    if (rows.empty()) return notes;
    for (const ColumnSpec& column : columns) {
        // Columns without steps have nothing to try, and those with a problem already have their
        // note. Legacy columns and those starting with `UsageHTV`, which depends on how the
        // hierarchy reached a row, are left out too.
        if (column.steps.empty() || column.problem || column.is_legacy ||
            column.steps.front().family == CalculationFamily::UsageHTV)
            continue;
        const ChainStep& first = column.steps.front();
        bool applies = false;
        for (const bridge::Element& row : rows) {
            // Each row starts with an empty cache, so nothing found for one row carries over to
            // the next.
            UsageCandidateCache cache;
            QUARVE_TABLES_TRY(result, execute_navigation_step(row, first, cache));
            // One row with values is enough, which ends the search early; only a column that fits
            // no row has all rows tried.
            if (std::holds_alternative<step_result::Values>(result)) {
                applies = true;
                break;
            }
        }
        if (!applies)
            notes.push_back(column_note(ViewNoteKind::ColumnNotApplicable,
                                        fmt::format("Column `{}`: `{}` is not applicable for any row.", column.name,
                                                    first.name),
                                        column.name, first.name));
    }
    return notes;
}

} // namespace quarve::tables
