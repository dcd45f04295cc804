#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>

namespace quarve::tables {

// The numeric kind a scalar value type gives an attribute; the codes are the cell value kinds.
enum class ScalarValueKind : std::uint8_t { Integer = 1, Rational = 2 };

// True when the feature, or a feature it redefines, has a typing that is not implied. `visited`
// is shared by the recursion: a feature met again, or more than 4096 features, answer false.
TablesResult<bool> has_explicit_typing(bridge::FeatureRef feature, ElementIdSet& visited);

// The numeric kind named by the targets of the feature's explicit typings ("ScalarValues::Integer",
// "ScalarValues::Real", …), else the first kind found through a redefined feature; nothing when no
// typing names one. Same visited rule as `has_explicit_typing`.
TablesResult<std::optional<ScalarValueKind>> numeric_kind_from_typing(bridge::FeatureRef feature,
                                                                      ElementIdSet& visited);

} // namespace quarve::tables
