/*
 * Maps the legacy `ColumnType` column notation to the current one. `read_legacy_vocabulary` finds
 * the library's enumeration members and stores each element id with its position in a name table.
 * `read_legacy_constraint_type` uses those ids to turn a column's attribute into such a position,
 * and `legacy_column_chain` turns a column type position plus the column's attributes into chain
 * steps, a representation and a deprecation note. The positions tie the parts together, so the
 * name tables, the enumeration here and the switch over it must stay in the same order.
 */
#include "modeler/tables/legacy_column.hpp"

#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/column_reads.hpp"
#include "modeler/tables/log_targets.hpp"
#include "modeler/tables/result_try.hpp"
#include "platform/log/tracing.hpp"

#include <fmt/format.h>

namespace quarve::tables {
namespace {

namespace tracing = platform::tracing;

// The values are positions in `column_type_names`, as stored by `read_legacy_vocabulary`.
// Inserting or moving an entry in only one of the two would map columns to the wrong case.
enum ColumnType : std::uint8_t {
    DeclaredName = 0,
    Name,
    DeclaredShortName,
    ShortName,
    QualifiedName,
    ReqId,
    Documentation,
    Owner,
    Heritage,
    SpecificDocumentation,
    AttributeValue,
    NamedFeatureValue,
    ConstraintLanguage,
};

std::string plain_replacement(ColRep representation) {
    return fmt::format("`featureRepresentation = ColRep::{}`", col_rep_names[representation]);
}

// Shared by the attribute, feature and constraint column types, which differ only in the name and
// the usage kind they pass. The step is of the `First` form.
ChainStep named_usage_step(std::string name, std::uint8_t kind) {
    return {"NamedUsage", step_params::NamedUsageFilter{std::move(name), name_type::name, kind, true}, StepForm::First,
            CalculationFamily::NamedUsage};
}

// An attribute that is present but empty counts as not set.
bool is_set(const std::optional<std::string>& text) { return text && !text->empty(); }

} // namespace

// Each lookup depends on the one before it, and a missing link gives an empty result rather than
// an error. Errors come only from lookups that fail themselves.
TablesResult<std::optional<LegacyVocabulary>> read_legacy_vocabulary(bridge::ModelRef model,
                                                                     std::string_view library_url) {
    using Result = std::optional<LegacyVocabulary>;
    // The order matters: `packages[0]` is searched for `TableView` below and `packages[1]` for
    // `ColumnType`.
    static constexpr std::string_view names[] = {"QuarveViews::TableViewDefinitions", "QuarveViews"};
    QUARVE_TABLES_TRY(packages, find_library_packages(model, names));
    if (!packages[0] || !packages[1]) return Result();
    QUARVE_TABLES_TRY(column_type, bridge::namespace_get_member(packages[1]->view(), "ColumnType"));
    if (!column_type) return Result();
    QUARVE_TABLES_TRY(url, element_document_url(*column_type));
    // A model can hold another package with the same name, so the document the element comes from
    // decides whether it counts as the library's.
    if (url != library_url) {
        tracing::emit({tracing::Level::Debug,
                       std::string(log_targets::legacy_column_defs),
                       fmt::format("ignoring a `QuarveViews::ColumnType` from {}, which is not the QuarveViews "
                                   "document ({})",
                                   url, library_url),
                       {}});
        return Result();
    }
    auto column_types = bridge::cast_namespace(column_type->object());
    if (!column_types) return Result();
    QUARVE_TABLES_TRY(table_view, member_namespace(packages[0]->view(), "TableView"));
    if (!table_view) return Result();
    QUARVE_TABLES_TRY(column_views, member_namespace(table_view->view(), "columnViews"));
    if (!column_views) return Result();
    QUARVE_TABLES_TRY(feature_to_render, member_feature(column_views->view(), "featureToRender"));
    if (!feature_to_render) return Result();

    LegacyVocabulary vocabulary{std::move(*feature_to_render), {}, {}};
    for (std::size_t index = 0; index < column_type_names.size(); ++index) {
        QUARVE_TABLES_TRY(member, bridge::namespace_get_member(column_types->view(), column_type_names[index]));
        // A member the library lacks is skipped without shifting the others: if the name at
        // position 1 is absent, the one at position 2 is still stored as 2.
        if (!member) continue;
        QUARVE_TABLES_TRY(id, bridge::element_element_id(*member));
        vocabulary.column_types.emplace(id, static_cast<std::uint8_t>(index));
    }
    if (vocabulary.column_types.empty()) return Result();

    // Constraint types are optional. Without them the vocabulary is still returned, its constraint
    // map stays empty, and `read_legacy_constraint_type` finds nothing.
    QUARVE_TABLES_TRY(language, member_namespace(column_types->view(), "constraintLanguage"));
    if (language) {
        QUARVE_TABLES_TRY(constraint_types, member_namespace(language->view(), "ConstraintType"));
        if (constraint_types) {
            for (std::size_t index = 0; index < constraint_type_names.size(); ++index) {
                QUARVE_TABLES_TRY(member,
                                  bridge::namespace_get_member(constraint_types->view(), constraint_type_names[index]));
                if (!member) continue;
                QUARVE_TABLES_TRY(id, bridge::element_element_id(*member));
                vocabulary.constraint_types.emplace(id, static_cast<std::uint8_t>(index));
            }
        }
    }
    return Result(std::move(vocabulary));
}

// Follows the attribute to its value expression, then to the feature that expression refers to,
// and looks up that feature's id. Matching by id means an equally named member of some other
// enumeration is not accepted. A missing attribute, a missing value or an unknown feature gives
// nothing, not an error.
TablesResult<std::optional<std::uint8_t>> read_legacy_constraint_type(bridge::NamespaceRef column,
                                                                      const LegacyVocabulary& vocabulary) {
    using Result = std::optional<std::uint8_t>;
    QUARVE_TABLES_TRY(attribute, own_attribute_named(column, "constraintType"));
    if (!attribute) return Result();
    QUARVE_TABLES_TRY(expression, bridge::feature_feature_value_expression(attribute->view()));
    if (!expression) return Result();
    QUARVE_TABLES_TRY(referenced, referenced_feature(expression->view()));
    if (!referenced) return Result();
    auto found = vocabulary.constraint_types.find(referenced->id);
    if (found == vocabulary.constraint_types.end()) return Result();
    return Result(found->second);
}

// Cannot fail: a missing name is reported through `problem`, and an unknown column type is treated
// as the qualified name. The deprecation note is filled in for every column type, also when there
// is a problem.
LegacyColumn legacy_column_chain(std::uint8_t column_type, const LegacyAttributes& attributes) {
    LegacyColumn column;
    std::string replacement;
    // Sets the representation and the suggested text from one value, so the two cannot drift
    // apart. These cases add no steps.
    auto representation_only = [&](ColRep representation) {
        column.representation = representation;
        replacement = plain_replacement(representation);
    };
    switch (column_type) {
    case DeclaredName: representation_only(col_rep::declared_name); break;
    case Name: representation_only(col_rep::name); break;
    case DeclaredShortName:
    // Both types read the declared short name, so a `ReqId` column is told to migrate to that
    // representation.
    case ReqId: representation_only(col_rep::declared_short_name); break;
    case ShortName: representation_only(col_rep::short_name); break;
    case Documentation: representation_only(col_rep::documentation); break;
    case SpecificDocumentation:
        representation_only(col_rep::specific_documentation);
        column.representation_argument = attributes.documentation_name.value_or("");
        break;
    // Leaves the representation at its default, the qualified name, so the cell shows the owner's
    // qualified name.
    case Owner:
        column.steps.push_back({"Owner", step_params::None{}, StepForm::First, CalculationFamily::Owner});
        replacement = "`columnFeature = QV::Owner(baseViewElement)`";
        break;
    case Heritage:
        // The depth of -1 in the step and in the suggested text below must stay equal, or the
        // advice would describe another column.
        column.steps.push_back({"HeritageList", step_params::Depth{-1}, StepForm::List, CalculationFamily::Heritage});
        column.representation = col_rep::name;
        replacement = "`columnFeature = QV::HeritageList(baseViewElement, -1)`";
        break;
    case AttributeValue:
    case NamedFeatureValue: {
        bool attribute = column_type == AttributeValue;
        // The two types share this branch: an attribute value reads `attributeName` and looks
        // among attribute usages, a named feature value reads `featureName` and looks among all
        // usages.
        const auto& name = attribute ? attributes.attribute_name : attributes.feature_name;
        std::uint8_t kind = attribute ? usage_kind::attribute_usage : usage_kind::usage;
        column.representation = col_rep::feature_value;
        // The replacement shows an ellipsis, not the attribute's value.
        replacement = fmt::format(
            "`columnFeature = QV::NamedUsage(baseViewElement, \"\u2026\", QV::NameType::name, QV::UsageKind::{})`",
            usage_kind_names[kind]);
        if (is_set(name)) {
            column.steps.push_back(named_usage_step(*name, kind));
        } else {
            // Without a name there is nothing to search for, so `steps` stays empty and only
            // `problem` tells the caller why.
            column.problem = fmt::format("the `{}` column type requires `{}` to be set to a non-empty string.",
                                         column_type_names[column_type], attribute ? "attributeName" : "featureName");
        }
        break;
    }
    case ConstraintLanguage:
        column.representation = col_rep::language;
        // English stands in only for an absent language; one that is set to an empty string is
        // passed on as it is.
        column.representation_argument = attributes.constraint_language.value_or("English");
        if (is_set(attributes.constraint_name)) {
            column.steps.push_back(named_usage_step(*attributes.constraint_name, usage_kind::constraint_usage));
            replacement = fmt::format("`columnFeature = QV::NamedUsage(baseViewElement, \"{}\", QV::NameType::name, "
                                      "QV::UsageKind::constraintUsage{})`",
                                      *attributes.constraint_name,
                                      attributes.constraint_type == constraint_type::asserted ? ", true" : "");
        } else {
            // Without a constraint name the column takes the first constraint usage instead, so
            // this case needs no problem text.
            column.steps.push_back({"UsageFirst", step_params::UsageFilter{usage_kind::constraint_usage, true},
                                    StepForm::First, CalculationFamily::Usage});
            replacement = "`columnFeature = QV::UsageFirst(baseViewElement, QV::UsageKind::constraintUsage)`";
        }
        break;
    default: representation_only(col_rep::qualified_name); break;
    }
    // The position is checked against the table before indexing, since the default branch also
    // accepts values past its end. For 200, say, the text names `qualifiedName`, which is what
    // that branch chose.
    column.deprecation_note = fmt::format(
        "`{} = CT::{}` is the pre-0.11 column notation. It still works, is deprecated, and will not be supported in "
        "a future release \u2014 write {} instead. \"Migrate grid views\" rewrites this for you.",
        "featureToRender",
        column_type < column_type_names.size() ? column_type_names[column_type] : std::string_view("qualifiedName"),
        replacement);
    return column;
}

} // namespace quarve::tables
