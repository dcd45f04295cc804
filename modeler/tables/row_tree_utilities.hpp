#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/feature_tree.hpp"

#include <concepts>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarve::tables {

// Small passes over feature trees, row plans, lists and sets for the renderers. Trees are walked
// depth first, a node before its children, children in list order.

// Keeps a group of views that share a planned file name when it holds two or more views.
template <class Group>
void close_file_name_group(Group group, std::vector<Group>& contended) {
    if (group.size() >= 2) contended.push_back(std::move(group));
}

// Adds 1 to the count of every node's definition id (saturating).
void count_definition_ids(const std::vector<FeatureTreeNode>& roots,
                          std::unordered_map<std::string, std::uint32_t>& counts);

// Drops the entries counted fewer than two times.
void retain_repeated_entries(std::unordered_map<std::string, std::uint32_t>& counts);

// Enters every node's definition under its id; the first node in tree order wins.
void index_definitions_by_id(const std::vector<FeatureTreeNode>& roots,
                             std::unordered_map<std::string, bridge::Element>& definitions);

// A row of the hierarchical renderer's plan: its child rows and its model element.
template <class Node>
concept RowPlanNodeLike = requires(const Node& node) {
    { node.children } -> std::convertible_to<const std::vector<Node>&>;
    { node.element.view() } -> std::convertible_to<bridge::ElementRef>;
};

// Visits every node of a forest whose nodes hold their `children`, a node before its children,
// without recursing: plans and trees may be deeper than the call stack allows.
template <class Node, class Visit>
void for_each_tree_node(const std::vector<Node>& roots, Visit visit) {
    std::vector<std::pair<const std::vector<Node>*, std::size_t>> stack{{&roots, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        const Node& node = (*list)[next++];
        visit(node);
        if (!node.children.empty()) stack.emplace_back(&node.children, 0);
    }
}

// Appends every row's element in tree order.
template <RowPlanNodeLike Node>
void collect_row_elements(const std::vector<Node>& roots, std::vector<bridge::Element>& elements) {
    for_each_tree_node(roots, [&](const Node& node) { elements.push_back(node.element.view().to_owned()); });
}

// The exposed objects, all model elements, as `Element` values in order.
std::vector<bridge::Element> elements_from_objects(const std::vector<pyapi::Ref>& objects);

// "`{}`" with each label's name, in order.
std::vector<std::string> quote_each(const std::vector<FeatureLabel>& labels);

// The `name` of each compiled column, in order.
template <class Column>
requires requires(const Column& column) {
    { column.name } -> std::convertible_to<const std::string&>;
}
std::vector<std::string> column_names(const std::vector<Column>& columns) {
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const Column& column : columns)
        names.push_back(column.name);
    return names;
}

// The texts of a set, in its iteration order.
std::vector<std::string> collect_set_texts(const IdTextSet& texts);

// One list of all the items of the lists, in order.
template <class T>
std::vector<T> flatten_lists(std::vector<std::vector<T>> lists) {
    std::size_t total = 0;
    for (const auto& list : lists)
        total += list.size();
    std::vector<T> flat;
    flat.reserve(total);
    for (auto& list : lists)
        for (T& item : list)
            flat.push_back(std::move(item));
    return flat;
}

template <class Record>
std::vector<Record> flatten_value_records(std::vector<std::vector<Record>> lists) {
    return flatten_lists(std::move(lists));
}

template <class Text>
std::vector<Text> flatten_cell_texts(std::vector<std::vector<Text>> lists) {
    return flatten_lists(std::move(lists));
}

// The texts of the values marked present, in order.
template <class Value>
requires requires(const Value& value) {
    { value.present } -> std::convertible_to<bool>;
    { value.text } -> std::convertible_to<const std::string&>;
}
std::vector<std::string> present_value_texts(const std::vector<Value>& values) {
    std::vector<std::string> texts;
    for (const Value& value : values)
        if (value.present) texts.push_back(value.text);
    return texts;
}

} // namespace quarve::tables
