#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/view_note.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace quarve::tables {

// Element id texts (the hyphenated lower-case form) name the elements of a tree.
using IdTextSet = std::unordered_set<std::string>;

// One node of a feature tree: an element and its child features in the order of its `features`.
struct FeatureTreeNode {
    std::string id;
    std::vector<FeatureTreeNode> children;
    // For a usage: its only definition outside the standard library, as (id text, element).
    std::optional<std::pair<std::string, bridge::Element>> definition;
};

// How a feature is named in notes.
struct FeatureLabel {
    std::string name;
    std::string qualified_name;
    std::string type_name;
};

// The state one render shares between all the roots it collects.
struct FeatureTree {
    // Features met again while open on their own path; one entry per qualified name text.
    std::vector<FeatureLabel> repeated;
    // Features left out below the depth limit; one entry per qualified name text.
    std::vector<FeatureLabel> too_deep;
    // The qualified name texts the two lists hold, so a repeat is found without a scan.
    IdTextSet repeated_names;
    IdTextSet too_deep_names;
    IdTextSet unreached_definitions;
    IdTextSet reached_definitions;
    IdTextSet reached_again;
    IdTextSet tracked_definitions;
    std::unordered_map<std::string, bridge::Element> elements;
    bool record_elements = true;
    bool include_reference_elements = false;
    bool include_abstract_elements = false;
    bool hide_connection_ends = false;
};

// A tree that counts the uses of `tracked_definitions` (empty for hierarchical table views).
FeatureTree new_feature_tree(IdTextSet tracked_definitions, bool include_reference_elements,
                             bool include_abstract_elements, bool hide_connection_ends);

// The deepest a tree may grow: the number of nodes open at once.
inline constexpr std::size_t feature_tree_max_depth = 512;

// The ids of the nodes open at the moment (the current node and its ancestors); empty between
// roots.
using OpenPath = IdTextSet;

// An element being entered, with the features still to walk and the ids of its links' ends.
struct OpenFrame {
    FeatureTreeNode node;
    std::vector<bridge::Feature> features;
    std::size_t next = 0;
    IdTextSet end_ids;
};

// What entering an element gives: nothing (left out), a repeated element without children, or
// a node to walk.
struct TreeOmitted {};
struct TreeLeaf {
    FeatureTreeNode node;
};
using TreeNodeOutcome = std::variant<TreeOmitted, TreeLeaf, OpenFrame>;

// Notes a use of a definition: unreached to reached, and reached to reached again.
void record_definition_use(FeatureTree& tree, const std::string& definition_id);

// The subtree of one root feature, walked without recursion; nothing when the root is left out.
// The caller screens the root; `path` is left as it was found.
TablesResult<std::optional<FeatureTreeNode>> collect_tree_features(bridge::FeatureRef root, OpenPath& path,
                                                                   FeatureTree& tree);

// Enters one element: records it, applies the depth limit, the repetition cut and the abstract
// definition rule, and reads its features.
TablesResult<TreeNodeOutcome> open_tree_node(bridge::ElementRef element, OpenPath& path, FeatureTree& tree);

// The usage's only definition outside the standard library, with its id text.
TablesResult<std::optional<std::pair<std::string, bridge::Element>>> usage_single_definition(bridge::ElementRef usage);

// The id texts of the features of every connection and allocation among `features`.
TablesResult<IdTextSet> connection_end_ids(const std::vector<bridge::Feature>& features);

TablesResult<FeatureLabel> element_note_label(bridge::ElementRef element);

// The labels as the summaries notes list.
std::vector<ElementSummary> label_summaries(const std::vector<FeatureLabel>& labels);

// The qualified name of the object's Python class; "Element" when it cannot be read.
std::string element_class_name(pyapi::Borrowed object);

// The note for features cut at the depth limit, with their number (saturating); nothing for
// an empty list.
std::optional<std::pair<std::string, std::uint32_t>> feature_depth_note(const std::vector<FeatureLabel>& too_deep);

} // namespace quarve::tables
