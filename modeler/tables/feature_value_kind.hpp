#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>

namespace quarve::tables {

// The kind of value a cell editor offers for an attribute.
enum class FeatureValueKind : std::uint8_t { Other = 0, Integer = 1, Rational = 2, Boolean = 3, Unspecified = 4 };

// True when an explicit typing of the feature targets "ScalarValues::Boolean", its value is a
// boolean literal, or a feature it redefines is boolean. `visited` bounds the recursion: a
// feature met again, or more than 4096 features, answer false.
TablesResult<bool> is_boolean_feature(bridge::FeatureRef feature, ElementIdSet& visited);

// The feature's value kind from its explicit typing and its literal value; never `Boolean`
// (the caller asks `is_boolean_feature` first).
TablesResult<FeatureValueKind> feature_value_kind(bridge::FeatureRef feature);

} // namespace quarve::tables
