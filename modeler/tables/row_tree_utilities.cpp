/*
 * Counts, indexes and copies what feature trees, lists and sets hold. `count_definition_ids` adds
 * to the map it is given, so several forests can share one map; `retain_repeated_entries` then
 * belongs after the last of them, or an id seen once in each of two forests would be lost.
 */
#include "modeler/tables/row_tree_utilities.hpp"

#include "modeler/bridge/named_casts.hpp"

#include <fmt/format.h>

#include <limits>
#include <utility>

namespace quarve::tables {
void count_definition_ids(const std::vector<FeatureTreeNode>& roots,
                          std::unordered_map<std::string, std::uint32_t>& counts) {
    for_each_tree_node(roots, [&](const FeatureTreeNode& node) {
        // A node without a definition is not counted, but its children are still visited.
        if (!node.definition) return;
        // `operator[]` enters a new id at 0, so its first node makes it 1. At the maximum the
        // count stays, as wrapping to 0 would make the id look unrepeated.
        std::uint32_t& count = counts[node.definition->first];
        if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
    });
}

void retain_repeated_entries(std::unordered_map<std::string, std::uint32_t>& counts) {
    std::erase_if(counts, [](const auto& entry) { return entry.second < 2; });
}

void index_definitions_by_id(const std::vector<FeatureTreeNode>& roots,
                             std::unordered_map<std::string, bridge::Element>& definitions) {
    for_each_tree_node(roots, [&](const FeatureTreeNode& node) {
        // Ids that the map already held before the call also keep their element.
        if (!node.definition || definitions.contains(node.definition->first)) return;
        definitions.emplace(node.definition->first, node.definition->second.view().to_owned());
    });
}

std::vector<bridge::Element> elements_from_objects(const std::vector<pyapi::Ref>& objects) {
    std::vector<bridge::Element> elements;
    elements.reserve(objects.size());
    for (const pyapi::Ref& object : objects)
        elements.push_back(bridge::expect_upcast(bridge::cast_into_element(object.clone())));
    return elements;
}

std::vector<std::string> quote_each(const std::vector<FeatureLabel>& labels) {
    std::vector<std::string> quoted;
    quoted.reserve(labels.size());
    for (const FeatureLabel& label : labels)
        quoted.push_back(fmt::format("`{}`", label.name));
    return quoted;
}

std::vector<std::string> collect_set_texts(const IdTextSet& texts) { return {texts.begin(), texts.end()}; }

} // namespace quarve::tables
