#include "modeler/tables/attribute_typing.hpp"

#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace quarve::tables {
namespace {

// Each walk looks at no more than this many distinct features.
constexpr std::size_t visited_limit = 4096;

// Adds the feature's id; false when the walk must not enter it (seen before, or too many seen).
TablesResult<bool> enter(bridge::FeatureRef feature, ElementIdSet& visited) {
    auto id = bridge::element_element_id(bridge::upcast_element_ref(feature));
    if (!id) return std::unexpected(std::move(id.error()));
    if (!visited.insert(*id).second) return false;
    return visited.size() <= visited_limit;
}

struct HeritagePairs {
    std::vector<pyapi::Ref> relationships;
    std::vector<bridge::Type> elements;
};

TablesResult<HeritagePairs> heritage_pairs(bridge::FeatureRef feature) {
    auto heritage = bridge::type_heritage(feature);
    if (!heritage) return std::unexpected(std::move(heritage.error()));
    auto relationships = bridge::heritage_relationships(heritage->view());
    if (!relationships) return std::unexpected(std::move(relationships.error()));
    auto relationship_list = bridge::list_object_vec(relationships->object());
    if (!relationship_list) return std::unexpected(std::move(relationship_list.error()));
    auto elements = bridge::heritage_elements(heritage->view());
    if (!elements) return std::unexpected(std::move(elements.error()));
    auto element_list = bridge::list_type_vec(elements->object());
    if (!element_list) return std::unexpected(std::move(element_list.error()));
    return HeritagePairs{std::move(*relationship_list), std::move(*element_list)};
}

// The relationship as a typing that is not implied, or nothing.
TablesResult<std::optional<bridge::FeatureTypingRef>> explicit_typing(const pyapi::Ref& relationship) {
    using Result = std::optional<bridge::FeatureTypingRef>;
    auto typing = bridge::cast_feature_typing_ref(relationship);
    if (!typing) return Result();
    auto implied = bridge::relationship_is_implied(*typing);
    if (!implied) return std::unexpected(std::move(implied.error()));
    if (*implied) return Result();
    return Result(*typing);
}

// Runs `test` on every feature the heritage redefines (relationship i paired with element i)
// until it gives a present answer.
template <class T, class Test>
TablesResult<T> through_redefinitions(const HeritagePairs& pairs, Test test) {
    std::size_t count = std::min(pairs.relationships.size(), pairs.elements.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!bridge::is_redefinition(pairs.relationships[i])) continue;
        auto redefined = bridge::try_cast_feature(pairs.elements[i].view());
        if (!redefined) return std::unexpected(std::move(redefined.error()));
        if (!*redefined) continue;
        auto answer = test((*redefined)->view());
        if (!answer || *answer) return answer;
    }
    return T();
}

std::optional<ScalarValueKind> kind_named(std::string_view qualified_name) {
    static constexpr std::pair<std::string_view, ScalarValueKind> names[] = {
        {"ScalarValues::Integer", ScalarValueKind::Integer},   {"ScalarValues::Natural", ScalarValueKind::Integer},
        {"ScalarValues::Positive", ScalarValueKind::Integer},  {"ScalarValues::Real", ScalarValueKind::Rational},
        {"ScalarValues::Rational", ScalarValueKind::Rational}, {"ScalarValues::Complex", ScalarValueKind::Rational},
    };
    for (const auto& [name, kind] : names)
        if (name == qualified_name) return kind;
    return std::nullopt;
}

} // namespace

TablesResult<bool> has_explicit_typing(bridge::FeatureRef feature, ElementIdSet& visited) {
    auto entered = enter(feature, visited);
    if (!entered || !*entered) return entered;
    auto pairs = heritage_pairs(feature);
    if (!pairs) return std::unexpected(std::move(pairs.error()));
    for (const pyapi::Ref& relationship : pairs->relationships) {
        auto typing = explicit_typing(relationship);
        if (!typing) return std::unexpected(std::move(typing.error()));
        if (*typing) return true;
    }
    return through_redefinitions<bool>(
        *pairs, [&](bridge::FeatureRef redefined) { return has_explicit_typing(redefined, visited); });
}

TablesResult<std::optional<ScalarValueKind>> numeric_kind_from_typing(bridge::FeatureRef feature,
                                                                      ElementIdSet& visited) {
    using Result = std::optional<ScalarValueKind>;
    auto entered = enter(feature, visited);
    if (!entered) return std::unexpected(std::move(entered.error()));
    if (!*entered) return Result();
    auto pairs = heritage_pairs(feature);
    if (!pairs) return std::unexpected(std::move(pairs.error()));
    for (const pyapi::Ref& relationship : pairs->relationships) {
        auto typing = explicit_typing(relationship);
        if (!typing) return std::unexpected(std::move(typing.error()));
        if (!*typing) continue;
        auto targets = bridge::relationship_targets(**typing);
        if (!targets) return std::unexpected(std::move(targets.error()));
        auto target_list = bridge::list_element_vec(targets->object());
        if (!target_list) return std::unexpected(std::move(target_list.error()));
        for (const bridge::Element& target : *target_list) {
            auto name = bridge::element_qualified_name(target);
            if (!name) return std::unexpected(std::move(name.error()));
            if (!*name) continue;
            auto text = bridge::object_str((*name)->object());
            if (!text) return std::unexpected(std::move(text.error()));
            if (auto kind = kind_named(*text)) return Result(kind);
        }
    }
    return through_redefinitions<Result>(
        *pairs, [&](bridge::FeatureRef redefined) { return numeric_kind_from_typing(redefined, visited); });
}

} // namespace quarve::tables
