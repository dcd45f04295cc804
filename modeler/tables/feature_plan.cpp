/*
 * Turns a view into the row plan of a hierarchical table: it finds the single root type, builds
 * trees from its features and filters them into planned nodes with slash-joined paths.
 * plan_feature_tree runs these stages in a fixed order, because PlanPass reads the repeated keys
 * and the element table of the finished trees. The stop check runs before each root feature and
 * each root tree, and a stop or an error discards the whole plan. Filter errors from finding the
 * root and from the plan pass are kept as two separate totals.
 */
#include "modeler/tables/feature_plan.hpp"

#include "modeler/bridge/checked_casts.hpp"
#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/profiling.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/row_tree_utilities.hpp"
#include "modeler/tables/traceability.hpp"
#include "modeler/tables/view_settings.hpp"

#include <fmt/format.h>

#include <limits>
#include <unordered_set>

namespace quarve::tables {

namespace {

// Compares against the room that is left, because an unsigned sum would wrap before it could be
// tested. With a total of 4294967290 the room is 5, so 5 more are accepted and 6 more give the
// error.
TablesResult<std::uint32_t> add_errors(std::uint32_t total, std::uint32_t more) {
    if (more > std::numeric_limits<std::uint32_t>::max() - total)
        return std::unexpected(TablesError::internal("overflow when counting filter errors"));
    return total + more;
}

// A top-level feature of the root type that becomes no tree: library features, links, and
// reference usages unless the view includes them.
TablesResult<bool> skips_root_feature(bridge::FeatureRef feature, bool include_reference) {
    bridge::ElementRef element = bridge::upcast_element_ref(feature);
    QUARVE_TABLES_TRY(library, is_standard_library_element(element));
    if (library) return true;
    QUARVE_TABLES_TRY(kind, traceability_kind(element));
    if (kind) return true;
    if (include_reference) return false;
    QUARVE_TABLES_TRY(usage, bridge::try_cast_usage(element));
    if (!usage) return false;
    QUARVE_TABLES_TRY(reference, bridge::usage_is_reference(usage->view()));
    return reference;
}

// The state that all plan calls of one pass share. It refers to the plan's repeated keys and
// element table without owning them, so those must outlive it. `paths` spans all roots, so a
// second root with an id already seen gives no node.
struct PlanPass {
    const std::unordered_map<std::string, std::uint32_t>& repeated;
    const std::unordered_map<std::string, bridge::Element>& segments;
    bridge::ViewUsageRef view;
    bridge::StdlibRef stdlib;
    std::unordered_set<std::string> paths;
    std::uint32_t errors = 0;

    TablesResult<std::optional<PlannedNode>> plan(const FeatureTreeNode& node, const std::string* parent) {
        std::string path = parent ? format_slash_pair(*parent, node.id) : node.id;
        // The path is claimed before the filter runs, so a later node with the same path is
        // dropped even when the first one was filtered out.
        if (!paths.insert(path).second) return std::nullopt;
        if (!node.definition) {
            // A node without a row hands its place to its first planned child.
            for (const FeatureTreeNode& child : node.children) {
                // Siblings after the first planned child are not visited, so they add no paths or
                // errors. The child still extends this node's path, which keeps the rowless node's
                // id in the row's path.
                QUARVE_TABLES_TRY(planned, plan(child, &path));
                if (planned) return std::move(planned);
            }
            return std::nullopt;
        }
        // The filter works on lists, so the definition goes in alone and comes back as one element
        // or none.
        std::vector<bridge::Element> alone;
        alone.push_back(node.definition->second.view().to_owned());
        QUARVE_TABLES_TRY(filtered, evaluate_view_filter(view, std::move(alone), stdlib));
        QUARVE_TABLES_TRY(total, add_errors(errors, filtered.error_count));
        errors = total;
        // A rejected definition takes its whole subtree with it, since the children are not
        // visited; its own errors have been added already.
        if (filtered.kept.empty()) return std::nullopt;
        // The definition's key ends this row's path but is not passed down. For node "b" under
        // root "a" with the key "D", the row is "a/b/D", while a child "c" continues from "a/b" as
        // "a/b/c".
        PlannedNode planned{format_slash_pair(path, node.definition->first),
                            {},
                            node.definition->second.view().to_owned(),
                            std::nullopt,
                            repeated.contains(node.definition->first)};
        for (const FeatureTreeNode& child : node.children) {
            QUARVE_TABLES_TRY(kept, plan(child, &path));
            if (kept) planned.children.push_back(std::move(*kept));
        }
        // Looked up by the node's own id, not by its definition's key; without an entry the row
        // has no reaching usage.
        if (auto found = segments.find(node.id); found != segments.end())
            planned.reaching_usage = found->second.view().to_owned();
        return planned;
    }
};

} // namespace

std::string format_slash_pair(std::string_view first, std::string_view second) {
    std::string pair;
    pair.reserve(first.size() + 1 + second.size());
    pair.append(first).append("/").append(second);
    return pair;
}

// Adds to whatever `counts` already holds. The callback returns nothing, so an overflow is noted
// in a flag, the count stays at its maximum, and the error follows after the walk.
TablesResult<void> count_tree_keys(const std::vector<FeatureTreeNode>& roots,
                                   std::unordered_map<std::string, std::uint32_t>& counts) {
    bool overflow = false;
    for_each_tree_node(roots, [&](const FeatureTreeNode& node) {
        if (!node.definition) return;
        std::uint32_t& count = counts[node.definition->first];
        if (count == std::numeric_limits<std::uint32_t>::max())
            overflow = true;
        else
            ++count;
    });
    if (overflow) return std::unexpected(TablesError::internal("overflow when counting row keys"));
    return {};
}

TablesResult<FeaturePlan> plan_feature_tree(bridge::ViewUsageRef view, std::string_view display_name,
                                            bridge::StdlibRef stdlib, const StopCheck& stop) {
    bridge::TypeRef view_type = expect_type_upcast(bridge::cast_type_ref(view.object()));
    QUARVE_TABLES_TRY(include_reference, evaluate_expression(view_type, "includeReferenceElements"));
    QUARVE_TABLES_TRY(include_abstract, evaluate_expression(view_type, "includeAbstractElements"));

    auto clock = ProfilingClock::now();
    // The final false turns the expansion off: only the exposed elements themselves can be the
    // root, and its features are read separately below.
    QUARVE_TABLES_TRY(exposed, collect_exposed_elements(view, include_reference, include_abstract, false));
    QUARVE_TABLES_TRY(filtered, evaluate_view_filter(view, std::move(exposed), stdlib));
    stage_elapsed("collect_root", clock);
    // No root and several roots are both refused, and the error carries the number found.
    if (filtered.kept.size() != 1) {
        return std::unexpected(
            TablesError(TablesError::HierarchicalRootCount{std::string(display_name), filtered.kept.size()}));
    }
    QUARVE_TABLES_TRY(root_type, bridge::try_cast_type(filtered.kept.front().view()));
    if (!root_type) return std::unexpected(TablesError::internal("HierarchicalTableView root element is not a Type"));

    FeaturePlan plan{{}, new_feature_tree({}, include_reference, include_abstract, include_reference),
                     {}, filtered.kept.front().view().to_owned(),
                     {}, filtered.error_count,
                     0};
    clock = ProfilingClock::now();
    QUARVE_TABLES_TRY(features, bridge::type_features(root_type->view()));
    QUARVE_TABLES_TRY(collected, bridge::collect_feature_vec(features.view()));
    OpenPath path;
    for (const bridge::Feature& feature : collected) {
        QUARVE_TABLES_TRY_VOID(stop());
        QUARVE_TABLES_TRY(skip, skips_root_feature(feature.view(), include_reference));
        if (skip) continue;
        QUARVE_TABLES_TRY(node, collect_tree_features(feature.view(), path, plan.tree));
        if (node) plan.roots.push_back(std::move(*node));
    }
    // Counting leaves an entry even for a key seen once, and PlanPass only tests whether a key is
    // present. The counts therefore have to cover all roots and be reduced to the repeated ones
    // before the pass starts.
    QUARVE_TABLES_TRY_VOID(count_tree_keys(plan.roots, plan.repeated_keys));
    retain_repeated_entries(plan.repeated_keys);
    stage_elapsed_count("build_feature_tree", clock, plan.roots.size());

    clock = ProfilingClock::now();
    PlanPass pass{plan.repeated_keys, plan.tree.elements, view, stdlib, {}, 0};
    for (const FeatureTreeNode& root : plan.roots) {
        QUARVE_TABLES_TRY_VOID(stop());
        // A null parent makes the root's own id the start of the path.
        QUARVE_TABLES_TRY(planned, pass.plan(root, nullptr));
        if (planned) plan.planned.push_back(std::move(*planned));
    }
    plan.plan_filter_errors = pass.errors;
    stage_elapsed_count("plan_pass", clock, plan.planned.size());
    return plan;
}

} // namespace quarve::tables
