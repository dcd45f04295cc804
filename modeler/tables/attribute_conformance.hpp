#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarve::tables {

// Facts about the attribute behind a cell value that the attribute may not state itself, found
// by walking its general types. Each walk enters an element once and at most 4096 elements.

namespace multiplicity_kind {
inline constexpr std::uint8_t single = 0;
inline constexpr std::uint8_t multi = 1;
inline constexpr std::uint8_t unknown = 2;
} // namespace multiplicity_kind

namespace conformance {
// Several values, but no single checkable type (an enumeration, Integer-like or Real-like).
inline constexpr std::uint8_t unchecked = 0;
inline constexpr std::uint8_t some_do_not_conform = 1;
inline constexpr std::uint8_t conforms = 2;
} // namespace conformance

// The truth of an attribute read from a model object (`has_cached_bounds`, `is_default`).
TablesResult<bool> read_truth(pyapi::Borrowed object, std::string_view attribute);

// Whether the general features outside the standard library declare the feature single-valued
// (an upper bound below 2 anywhere wins), multi-valued, or nothing usable.
TablesResult<std::uint8_t> inherited_multiplicity_kind(bridge::FeatureRef feature, ElementIdSet& visited);

// The enumeration definitions among the general types, through general features, in walk order;
// standard-library types are skipped.
TablesResult<void> collect_enumeration_definitions(bridge::TypeRef type, ElementIdSet& visited,
                                                   std::vector<bridge::EnumerationDefinition>& found);

// The value kinds of a feature's explicit typings, also through the features it redefines: one
// bit per kind (enumeration, String, Integer-like, Real-like, Boolean, in this order).
TablesResult<void> collect_typing_kinds(bridge::FeatureRef feature, ElementIdSet& visited, std::uint8_t& kinds);

// Whether every value is a literal of an enumeration that types the feature.
TablesResult<bool> values_are_enumeration_literals(bridge::FeatureRef feature, const std::vector<pyapi::Ref>& values);

// Every value an `int` (not a `bool`); every value an `int` (not a `bool`) or a `float`.
bool all_values_are_integers(const std::vector<pyapi::Ref>& values);
bool all_values_are_numbers(const std::vector<pyapi::Ref>& values);

// Whether an evaluated list of two or more values fits the feature's one checkable type.
TablesResult<std::uint8_t> check_value_conformance(bridge::FeatureRef feature, pyapi::Borrowed value);

} // namespace quarve::tables
