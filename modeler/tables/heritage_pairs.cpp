/*
 * Reads a feature's heritage as two parallel lists, the relationships and the types they lead to,
 * and answers questions about them. Entry i of one list belongs with entry i of the other, which
 * is how redefinitions are matched to their targets. The typing helpers look at single
 * relationships, and a visited set lets callers follow redefinitions without looping.
 */
#include "modeler/tables/heritage_pairs.hpp"

#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"

namespace quarve::tables {

TablesResult<bool> enter_feature(bridge::FeatureRef feature, ElementIdSet& visited) {
    auto id = bridge::element_element_id(bridge::upcast_element_ref(feature));
    if (!id) return std::unexpected(std::move(id.error()));
    // The id is inserted before the size is tested, so the 4096th distinct feature is still
    // accepted and the 4097th is refused. A refusal is false, not an error, and the id stays in
    // the set.
    if (!visited.insert(*id).second) return false;
    return visited.size() <= 4096;
}

std::vector<bridge::Type> redefined_elements(const HeritagePairs& pairs) {
    std::vector<bridge::Type> redefined;
    // Pairing stops at the shorter list, so with three relationships and two elements only indexes
    // 0 and 1 are examined.
    std::size_t count = std::min(pairs.relationships.size(), pairs.elements.size());
    for (std::size_t i = 0; i < count; ++i)
        if (bridge::is_redefinition(pairs.relationships[i])) redefined.push_back(pairs.elements[i].view().to_owned());
    return redefined;
}

TablesResult<HeritagePairs> read_heritage_pairs(bridge::FeatureRef feature) {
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

TablesResult<std::optional<bridge::FeatureTypingRef>> explicit_typing(const pyapi::Ref& relationship) {
    using Result = std::optional<bridge::FeatureTypingRef>;
    auto typing = bridge::cast_feature_typing_ref(relationship);
    // A relationship of another kind fails the cast, which here means no typing and is not passed
    // on as an error.
    if (!typing) return Result();
    auto implied = bridge::relationship_is_implied(*typing);
    if (!implied) return std::unexpected(std::move(implied.error()));
    if (*implied) return Result();
    return Result(*typing);
}

TablesResult<bool> any_typing_target_name(bridge::FeatureTypingRef typing,
                                          const std::function<bool(std::string_view)>& visit) {
    auto targets = bridge::relationship_targets(typing);
    if (!targets) return std::unexpected(std::move(targets.error()));
    auto target_list = bridge::list_element_vec(targets->object());
    if (!target_list) return std::unexpected(std::move(target_list.error()));
    for (const bridge::Element& target : *target_list) {
        auto name = bridge::element_qualified_name(target);
        if (!name) return std::unexpected(std::move(name.error()));
        // A target without a qualified name cannot match and is skipped.
        if (!*name) continue;
        auto text = bridge::object_str((*name)->object());
        if (!text) return std::unexpected(std::move(text.error()));
        if (visit(*text)) return true;
    }
    return false;
}

} // namespace quarve::tables
