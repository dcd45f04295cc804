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

// What entering one element of a walk gives: an answer that ends the whole walk, or the elements
// to walk next, before the entered element's later siblings.
template <class Answer, class Item>
struct WalkEntry {
    std::optional<Answer> answer;
    std::vector<Item> children;
};

// Walks depth first, items in order, on an explicit stack: heritage chains can be thousands of
// elements long, more than a thread's stack holds frames for. `enter(item)` gives the item's
// `WalkEntry`; the first answer ends the walk, and without one the answer is nothing.
template <class Answer, class Item, class Enter>
TablesResult<std::optional<Answer>> walk_depth_first(std::vector<Item> items, Enter enter) {
    struct Frame {
        std::vector<Item> items;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{std::move(items), 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.items.size()) {
            stack.pop_back();
            continue;
        }
        Item item = std::move(top.items[top.next++]);
        TablesResult<WalkEntry<Answer, Item>> entry = enter(item);
        if (!entry) return std::unexpected(std::move(entry.error()));
        if (entry->answer) return std::move(entry->answer);
        if (!entry->children.empty()) stack.push_back(Frame{std::move(entry->children), 0});
    }
    return std::optional<Answer>();
}

// The general elements of the pairs whose relationship is a redefinition, in order.
std::vector<bridge::Type> redefined_elements(const HeritagePairs& pairs);

// Walks the feature and the features it redefines, depth first, each entered once (`visited`)
// and at most 4096 in all. `test(feature, pairs)` answers for one feature, or gives nothing to go
// on; the first answer is the walk's.
template <class Answer, class Test>
TablesResult<std::optional<Answer>> walk_redefinitions(bridge::FeatureRef feature, ElementIdSet& visited,
                                                       Test test) {
    using Entry = WalkEntry<Answer, bridge::Type>;
    std::vector<bridge::Type> start;
    start.push_back(bridge::TypeRef(feature).to_owned());
    return walk_depth_first<Answer>(std::move(start), [&](const bridge::Type& item) -> TablesResult<Entry> {
        auto redefined = bridge::try_cast_feature(item.view());
        if (!redefined) return std::unexpected(std::move(redefined.error()));
        if (!*redefined) return Entry{};
        auto entered = enter_feature((*redefined)->view(), visited);
        if (!entered) return std::unexpected(std::move(entered.error()));
        if (!*entered) return Entry{};
        auto pairs = read_heritage_pairs((*redefined)->view());
        if (!pairs) return std::unexpected(std::move(pairs.error()));
        TablesResult<std::optional<Answer>> answer = test((*redefined)->view(), *pairs);
        if (!answer) return std::unexpected(std::move(answer.error()));
        if (*answer) return Entry{std::move(*answer), {}};
        return Entry{std::nullopt, redefined_elements(*pairs)};
    });
}

} // namespace quarve::tables
