#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/tables_result.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quarve::tables {

// A feature's heritage read as pairs: relationship i has heritage element i as its target.
struct HeritagePairs {
    std::vector<pyapi::Ref> relationships;
    std::vector<bridge::Type> elements;
};

TablesResult<HeritagePairs> read_heritage_pairs(bridge::FeatureRef feature);

// The relationship as a typing that is not implied, or nothing.
TablesResult<std::optional<bridge::FeatureTypingRef>> explicit_typing(const pyapi::Ref& relationship);

// Calls `visit` with the qualified name text of each target of the typing that has one, in
// order, until it answers true; the answer is whether it did.
TablesResult<bool> any_typing_target_name(bridge::FeatureTypingRef typing,
                                          const std::function<bool(std::string_view)>& visit);

// Adds the feature's id to a walk's visited set; false when the walk must not enter it: seen
// before, or more than 4096 features seen, which bounds walks through long or circular chains.
TablesResult<bool> enter_feature(bridge::FeatureRef feature, ElementIdSet& visited);

// Runs `test` on each feature the heritage redefines (relationship i paired with element i), in
// order, until an answer is true or present; that answer, else T's empty value.
template <class T, class Test>
TablesResult<T> first_through_redefinitions(const HeritagePairs& pairs, Test test) {
    std::size_t count = std::min(pairs.relationships.size(), pairs.elements.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!bridge::is_redefinition(pairs.relationships[i])) continue;
        auto redefined = bridge::try_cast_feature(pairs.elements[i].view());
        if (!redefined) return std::unexpected(std::move(redefined.error()));
        if (!*redefined) continue;
        TablesResult<T> answer = test((*redefined)->view());
        if (!answer || *answer) return answer;
    }
    return T();
}

} // namespace quarve::tables
