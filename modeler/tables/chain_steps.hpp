#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/view_note.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quarve::tables {

// How a step passes its values on: only the first, each on a branch of its own, or all
// together (only as the last step).
enum class StepForm : std::uint8_t { First = 0, Fan = 1, List = 2 };

enum class CalculationFamily : std::uint8_t {
    Owner = 0,
    Subject = 1,
    Heritage = 2,
    Definitions = 3,
    Specializations = 4,
    Usage = 5,
    NamedUsage = 6,
    RequirementConstraints = 7,
    UsageHTV = 8,
    MetadataUsageTag = 9,
};

// One navigation calculation of the view library, by its library name.
struct NavigationCalculation {
    std::string_view name;
    CalculationFamily family;
    StepForm form;
};

inline constexpr std::array<NavigationCalculation, 20> navigation_calculations{{
    {"Owner", CalculationFamily::Owner, StepForm::First},
    {"Subject", CalculationFamily::Subject, StepForm::First},
    {"HeritageList", CalculationFamily::Heritage, StepForm::List},
    {"HeritageFan", CalculationFamily::Heritage, StepForm::Fan},
    {"HeritageFirst", CalculationFamily::Heritage, StepForm::First},
    {"DefinitionsList", CalculationFamily::Definitions, StepForm::List},
    {"DefinitionsFan", CalculationFamily::Definitions, StepForm::Fan},
    {"DefinitionsFirst", CalculationFamily::Definitions, StepForm::First},
    {"SpecializationsList", CalculationFamily::Specializations, StepForm::List},
    {"SpecializationsFan", CalculationFamily::Specializations, StepForm::Fan},
    {"SpecializationsFirst", CalculationFamily::Specializations, StepForm::First},
    {"UsageList", CalculationFamily::Usage, StepForm::List},
    {"UsageFan", CalculationFamily::Usage, StepForm::Fan},
    {"UsageFirst", CalculationFamily::Usage, StepForm::First},
    {"NamedUsage", CalculationFamily::NamedUsage, StepForm::First},
    {"RequirementConstraintsList", CalculationFamily::RequirementConstraints, StepForm::List},
    {"RequirementConstraintsFan", CalculationFamily::RequirementConstraints, StepForm::Fan},
    {"RequirementConstraintsFirst", CalculationFamily::RequirementConstraints, StepForm::First},
    {"UsageHTV", CalculationFamily::UsageHTV, StepForm::First},
    {"MetadataUsageTag", CalculationFamily::MetadataUsageTag, StepForm::First},
}};

// Member names of the library's enumerations, in index order.
inline constexpr std::array<std::string_view, 11> usage_kind_names{
    "usage",           "occurrenceUsage", "attributeUsage", "itemUsage",       "partUsage",
    "portUsage",       "connectionUsage", "actionUsage",    "constraintUsage", "assertedConstraintUsage",
    "requirementUsage"};
inline constexpr std::array<std::string_view, 3> requirement_constraint_kind_names{"required", "assumed", "either"};
inline constexpr std::array<std::string_view, 2> name_type_names{"name", "shortName"};

namespace usage_kind {
inline constexpr std::uint8_t usage = 0;
inline constexpr std::uint8_t attribute_usage = 2;
inline constexpr std::uint8_t constraint_usage = 8;
} // namespace usage_kind
namespace requirement_constraint_kind {
inline constexpr std::uint8_t required = 0;
inline constexpr std::uint8_t assumed = 1;
inline constexpr std::uint8_t either = 2;
} // namespace requirement_constraint_kind
namespace name_type {
inline constexpr std::uint8_t name = 0;
inline constexpr std::uint8_t short_name = 1;
} // namespace name_type

// How a model element is written into a cell: the index of a member of the library's
// `Representation` enumeration.
using ColRep = std::uint8_t;
inline constexpr std::array<std::string_view, 10> col_rep_names{
    "declaredName", "name",          "declaredShortName",     "shortName", "qualifiedName", "featureValue",
    "direction",    "documentation", "specificDocumentation", "language"};
namespace col_rep {
inline constexpr ColRep declared_name = 0;
inline constexpr ColRep name = 1;
inline constexpr ColRep declared_short_name = 2;
inline constexpr ColRep short_name = 3;
inline constexpr ColRep qualified_name = 4;
inline constexpr ColRep feature_value = 5;
inline constexpr ColRep documentation = 7;
inline constexpr ColRep specific_documentation = 8;
inline constexpr ColRep language = 9;
} // namespace col_rep

// The literal parameters of a step, one alternative per family.
namespace step_params {
struct None {
    bool operator==(const None&) const = default;
};
struct Depth {
    // -1 is unbounded, else at least 1.
    std::int64_t depth = -1;
    bool operator==(const Depth&) const = default;
};
struct UsageFilter {
    std::uint8_t kind = usage_kind::usage;
    bool include_subtypes = false;
    bool operator==(const UsageFilter&) const = default;
};
struct NamedUsageFilter {
    std::string name;
    std::uint8_t name_type = name_type::name;
    std::uint8_t kind = usage_kind::usage;
    bool include_subtypes = false;
    bool operator==(const NamedUsageFilter&) const = default;
};
struct ConstraintKind {
    std::uint8_t kind = requirement_constraint_kind::either;
    bool operator==(const ConstraintKind&) const = default;
};
struct MetadataTag {
    std::string name;
    std::uint8_t name_type = name_type::name;
    bool operator==(const MetadataTag&) const = default;
};
} // namespace step_params

using StepParams = std::variant<step_params::None, step_params::Depth, step_params::UsageFilter,
                                step_params::NamedUsageFilter, step_params::ConstraintKind, step_params::MetadataTag>;

// One compiled call of a library calculation; a column's steps run innermost call first.
struct ChainStep {
    std::string name;
    StepParams params;
    StepForm form = StepForm::First;
    CalculationFamily family = CalculationFamily::Owner;
};

template <class V>
using ElementIdMap = std::unordered_map<bridge::ElementId, V, ElementIdHash>;

struct CalculationEntry {
    CalculationFamily family;
    StepForm form;
};

// What the column machinery knows of the view library in one model, by element id, so a
// reference in a user's view is recognised by what it resolves to rather than its spelling.
struct ChainVocabulary {
    bridge::Feature base_view_element;
    ElementIdMap<CalculationEntry> calculations;
    ElementIdMap<std::uint8_t> usage_kinds;
    ElementIdMap<std::uint8_t> requirement_constraint_kinds;
    ElementIdMap<std::uint8_t> name_types;
    ElementIdMap<ColRep> representations;
};

// The members of the legacy `ColumnType` notation.
struct LegacyVocabulary {
    bridge::Feature feature_to_render;
    ElementIdMap<std::uint8_t> column_types;
    ElementIdMap<std::uint8_t> constraint_types;
};

inline constexpr std::array<std::string_view, 13> column_type_names{"declaredName",      "name",
                                                                    "declaredShortName", "shortName",
                                                                    "qualifiedName",     "reqId",
                                                                    "documentation",     "owner",
                                                                    "heritage",          "specificDocumentation",
                                                                    "attributeValue",    "namedFeatureValue",
                                                                    "constraintLanguage"};
inline constexpr std::array<std::string_view, 4> constraint_type_names{"plain", "assumed", "asserted", "required"};
namespace constraint_type {
inline constexpr std::uint8_t asserted = 2;
}

// One call of a flattened chain, before its parameters are checked.
struct ChainCall {
    // The call's argument expressions other than its navigation input, in order.
    std::vector<bridge::Expression> arguments;
    std::optional<std::string> name;
    bridge::Element calculation;
    // The named view-level ref whose value this call is.
    std::optional<bridge::Feature> ref;
    StepForm form;
    CalculationFamily family;
};

// A problem confined to one column: the column keeps the text and shows no values.
template <class T>
using ProblemOr = std::expected<T, std::string>;

} // namespace quarve::tables
