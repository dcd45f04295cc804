/*
 * Builds a tree of nodes by walking a root's features depth first, with an explicit stack of
 * frames instead of recursion. Each child is first screened, then opened, which omits it, returns
 * it as a childless repeat or yields a frame to push. The set of open ids must match the stack
 * exactly, since it serves both the cycle check and the depth limit. Cut features and definition
 * uses gather in a FeatureTree shared between roots, and helpers turn the cut ones into labels and
 * a note.
 */
#include "modeler/tables/feature_tree.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/document_tiers.hpp"
#include "modeler/tables/traceability.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace quarve::tables {
namespace {

TablesResult<std::string> id_text_of(bridge::ElementRef element) {
    auto id = bridge::element_element_id(element);
    if (!id) return std::unexpected(std::move(id.error()));
    return id->text();
}

// Appends the label unless one with the same qualified name text is there already (`names`).
void note_once(std::vector<FeatureLabel>& labels, IdTextSet& names, FeatureLabel label) {
    // Features without a qualified name all carry the empty text, so together they take one entry.
    if (names.insert(label.qualified_name).second) labels.push_back(std::move(label));
}

TablesResult<std::vector<bridge::Feature>> tree_features_of(bridge::TypeRef type) {
    auto features = bridge::type_features(type);
    if (!features) return std::unexpected(std::move(features.error()));
    auto collected = bridge::collect_feature_vec(features->view());
    if (!collected) return std::unexpected(std::move(collected.error()));
    return std::move(*collected);
}

TablesResult<bool> is_connection_or_allocation(bridge::ElementRef element) {
    auto kind = traceability_kind(element);
    if (!kind) return std::unexpected(std::move(kind.error()));
    return kind->has_value();
}

// The child test of an open node: false for a feature the tree leaves out.
TablesResult<bool> keeps_child(bridge::FeatureRef feature, const OpenFrame& frame, const FeatureTree& tree) {
    // Links are dropped whatever hide_connection_ends says; that flag only decides whether end_ids
    // holds anything. The walk does not put its root through these tests, so the caller has to
    // screen it.
    bridge::ElementRef element = bridge::upcast_element_ref(feature);
    auto outside_library = is_not_standard_library_element(element);
    if (!outside_library) return std::unexpected(std::move(outside_library.error()));
    if (!*outside_library) return false;
    auto id = id_text_of(element);
    if (!id) return std::unexpected(std::move(id.error()));
    if (frame.end_ids.contains(*id)) return false;
    auto link = is_connection_or_allocation(element);
    if (!link) return std::unexpected(std::move(link.error()));
    if (*link) return false;
    if (!tree.include_reference_elements) {
        auto usage = bridge::try_cast_usage(element);
        if (!usage) return std::unexpected(std::move(usage.error()));
        if (*usage) {
            auto reference = bridge::usage_is_reference((*usage)->view());
            if (!reference) return std::unexpected(std::move(reference.error()));
            if (*reference) return false;
        }
    }
    return true;
}

// `str()` of the object's class, as a message shows it.
std::string type_text(pyapi::Borrowed object) {
    // Each step tolerates a null from the one before and falls back to a placeholder, because the
    // text only serves an error message. Clearing the Python error afterwards keeps a failed
    // lookup from surfacing in a later API call.
    pyapi::Ref cls = pyapi::Ref::steal(PyObject_Type(object.get()));
    pyapi::Ref text = cls ? pyapi::Ref::steal(PyObject_Str(cls.get())) : pyapi::Ref();
    auto converted = text ? bridge::to_text(text) : pyapi::PyResult<std::string>(std::string("<unknown type>"));
    PyErr_Clear();
    return converted ? std::move(*converted) : std::string("<unknown type>");
}

} // namespace

FeatureTree new_feature_tree(IdTextSet tracked_definitions, bool include_reference_elements,
                             bool include_abstract_elements, bool hide_connection_ends) {
    FeatureTree tree;
    // Every tracked definition starts out unreached, so the set is copied here before the next
    // line moves it away.
    tree.unreached_definitions = tracked_definitions;
    tree.tracked_definitions = std::move(tracked_definitions);
    tree.include_reference_elements = include_reference_elements;
    tree.include_abstract_elements = include_abstract_elements;
    tree.hide_connection_ends = hide_connection_ends;
    return tree;
}

void record_definition_use(FeatureTree& tree, const std::string& definition_id) {
    // Untracked definitions are ignored. For a tracked one, the first use moves the id from
    // unreached to reached, the second adds it to reached_again while it stays in reached, and a
    // third changes nothing.
    if (!tree.tracked_definitions.contains(definition_id)) return;
    if (tree.unreached_definitions.erase(definition_id) != 0) {
        tree.reached_definitions.insert(definition_id);
    } else if (tree.reached_definitions.contains(definition_id)) {
        tree.reached_again.insert(definition_id);
    }
}

TablesResult<std::optional<FeatureTreeNode>> collect_tree_features(bridge::FeatureRef root, OpenPath& path,
                                                                   FeatureTree& tree) {
    using Result = std::optional<FeatureTreeNode>;
    auto first = open_tree_node(bridge::upcast_element_ref(root), path, tree);
    if (!first) return std::unexpected(std::move(first.error()));
    if (std::holds_alternative<TreeOmitted>(*first)) return Result();
    if (auto* leaf = std::get_if<TreeLeaf>(&*first)) return Result(std::move(leaf->node));

    std::vector<OpenFrame> stack;
    stack.push_back(std::get<OpenFrame>(std::move(*first)));
    // A failure closes the open frames too, so the path is as it was found on every way out.
    auto fail = [&](TablesError error) -> TablesResult<Result> {
        // Each frame on the stack owns one id in the path. A child that failed to open has left no
        // id behind, so erasing the stacked ones is enough.
        for (const OpenFrame& frame : stack)
            path.erase(frame.node.id);
        return std::unexpected(std::move(error));
    };
    for (;;) {
        OpenFrame& top = stack.back();
        if (top.next < top.features.size()) {
            // The index advances before the child is examined, so a skipped, omitted or repeated
            // child is not looked at again when the loop returns to this frame.
            bridge::FeatureRef feature = top.features[top.next++].view();
            auto kept = keeps_child(feature, top, tree);
            if (!kept) return fail(std::move(kept.error()));
            if (!*kept) continue;
            auto entered = open_tree_node(bridge::upcast_element_ref(feature), path, tree);
            if (!entered) return fail(std::move(entered.error()));
            // A leaf repeats an element that is still open further up, so its id stays in the path
            // until that ancestor closes. An omitted child matches neither branch and adds
            // nothing.
            if (auto* leaf = std::get_if<TreeLeaf>(&*entered)) {
                top.node.children.push_back(std::move(leaf->node));
            } else if (auto* frame = std::get_if<OpenFrame>(&*entered)) {
                // Growing the stack may move the frames and leave top dangling, so the loop
                // fetches it afresh on the next pass.
                stack.push_back(std::move(*frame));
            }
            continue;
        }
        // All children are done, so the node is moved out before its frame is destroyed. Dropping
        // its id lets the same feature be expanded again in another branch, since only a repeat on
        // one path is cut. The finished node then joins its parent, which keeps children in
        // feature order.
        FeatureTreeNode done = std::move(top.node);
        path.erase(done.id);
        stack.pop_back();
        if (stack.empty()) return Result(std::move(done));
        stack.back().node.children.push_back(std::move(done));
    }
}

TablesResult<TreeNodeOutcome> open_tree_node(bridge::ElementRef element, OpenPath& path, FeatureTree& tree) {
    auto id = id_text_of(element);
    if (!id) return std::unexpected(std::move(id.error()));
    // Recorded before any cut, so elements also holds features that end up omitted, and a later
    // visit replaces the stored handle.
    if (tree.record_elements) tree.elements.insert_or_assign(*id, element.to_owned());
    // At this point the path holds only the ancestors. With 511 of them open the element becomes
    // the 512th level and is entered; with 512 it is cut. This test precedes the repeat test, so a
    // repeat at that depth is noted as too deep.
    if (path.size() >= feature_tree_max_depth) {
        auto label = element_note_label(element);
        if (!label) return std::unexpected(std::move(label.error()));
        note_once(tree.too_deep, tree.too_deep_names, std::move(*label));
        return TreeOmitted{};
    }
    // A failed insert means an ancestor has the same id, as when A contains B and B contains A.
    // The second A becomes a childless leaf, which stops the cycle there.
    if (!path.insert(*id).second) {
        auto label = element_note_label(element);
        if (!label) return std::unexpected(std::move(label.error()));
        note_once(tree.repeated, tree.repeated_names, std::move(*label));
        return TreeLeaf{FeatureTreeNode{std::move(*id), {}, std::nullopt}};
    }
    // From here on a failure must not leave the id in the path for the caller's next root.
    auto fail = [&](TablesError error) -> TablesResult<TreeNodeOutcome> {
        path.erase(*id);
        return std::unexpected(std::move(error));
    };

    std::optional<std::pair<std::string, bridge::Element>> definition;
    auto is_usage = bridge::py_call_method1(element.object(), "isinstance", bridge::usage_type_object());
    if (!is_usage) return fail(std::move(is_usage.error()));
    auto usage_flag = bridge::to_bool(*is_usage);
    if (!usage_flag) return fail(std::move(usage_flag.error()));
    if (*usage_flag) {
        auto single = usage_single_definition(element);
        if (!single) return fail(std::move(single.error()));
        if (*single) {
            if (!tree.include_abstract_elements) {
                auto type = bridge::try_cast_type((*single)->second.view());
                if (!type) return fail(std::move(type.error()));
                if (*type) {
                    auto abstract = bridge::type_is_abstract((*type)->view());
                    if (!abstract) return fail(std::move(abstract.error()));
                    if (*abstract) {
                        // An omitted element must withdraw its id, because no frame will exist to
                        // do so later. Leaving before the use is recorded means this usage does
                        // not mark the abstract definition as reached.
                        path.erase(*id);
                        return TreeOmitted{};
                    }
                }
            }
            record_definition_use(tree, (*single)->first);
            definition = std::move(*single);
        }
    }

    auto type = bridge::expect_upcast(bridge::cast_type_ref(element.object()));
    auto features = tree_features_of(type);
    if (!features) return fail(std::move(features.error()));
    IdTextSet end_ids;
    if (tree.hide_connection_ends) {
        auto ends = connection_end_ids(*features);
        if (!ends) return fail(std::move(ends.error()));
        end_ids = std::move(*ends);
    }
    // The id is moved away only now, because the failure handler above needs it to clean the path.
    // From here on, whoever holds the frame has to erase the id when the node closes.
    return OpenFrame{FeatureTreeNode{std::move(*id), {}, std::move(definition)}, std::move(*features), 0,
                     std::move(end_ids)};
}

TablesResult<std::optional<std::pair<std::string, bridge::Element>>> usage_single_definition(bridge::ElementRef usage) {
    using Result = std::optional<std::pair<std::string, bridge::Element>>;
    auto definitions = bridge::py_getattr(usage.object(), "definitions");
    if (!definitions) return std::unexpected(std::move(definitions.error()));
    auto collected = bridge::py_call_method0(*definitions, "collect");
    if (!collected) return std::unexpected(std::move(collected.error()));
    pyapi::Ref iterator = pyapi::Ref::steal(PyObject_GetIter(collected->get()));
    if (!iterator) return std::unexpected(pyapi::PythonError::fetch());
    Result found;
    std::size_t kept = 0;
    while (pyapi::Ref item = pyapi::Ref::steal(PyIter_Next(iterator.get()))) {
        auto element = bridge::cast_into_element(std::move(item));
        if (!element) {
            return std::unexpected(TablesError::internal(
                fmt::format("expected Element in definitions iterator, got: {}", type_text(element.error().from()))));
        }
        auto outside_library = is_not_standard_library_element(element->view());
        if (!outside_library) return std::unexpected(std::move(outside_library.error()));
        if (!*outside_library) continue;
        // Counting goes on after the first hit, because a second definition outside the library
        // voids the result. A library definition plus A gives A, while A plus B gives nothing.
        if (++kept == 1) {
            auto id = id_text_of(element->view());
            if (!id) return std::unexpected(std::move(id.error()));
            found.emplace(std::move(*id), std::move(*element));
        }
    }
    // PyIter_Next returns null both at the end and on an exception, so only this check tells a
    // complete pass from a broken one.
    if (PyErr_Occurred() != nullptr) return std::unexpected(pyapi::PythonError::fetch());
    if (kept != 1) return Result();
    return found;
}

TablesResult<IdTextSet> connection_end_ids(const std::vector<bridge::Feature>& features) {
    IdTextSet ids;
    for (const bridge::Feature& feature : features) {
        bridge::ElementRef element = bridge::upcast_element_ref(feature.view());
        auto library = is_standard_library_element(element);
        if (!library) return std::unexpected(std::move(library.error()));
        if (*library) continue;
        auto link = is_connection_or_allocation(element);
        if (!link) return std::unexpected(std::move(link.error()));
        if (!*link) continue;
        // Every feature of the link counts as an end here, with no test of its role.
        auto ends = tree_features_of(bridge::upcast_type_ref(feature.view()));
        if (!ends) return std::unexpected(std::move(ends.error()));
        for (const bridge::Feature& end : *ends) {
            auto id = id_text_of(bridge::upcast_element_ref(end.view()));
            if (!id) return std::unexpected(std::move(id.error()));
            ids.insert(std::move(*id));
        }
    }
    return ids;
}

TablesResult<FeatureLabel> element_note_label(bridge::ElementRef element) {
    FeatureLabel label;
    auto qualified = bridge::element_qualified_name(element);
    if (!qualified) return std::unexpected(std::move(qualified.error()));
    if (*qualified) {
        auto text = bridge::object_str((*qualified)->object());
        if (!text) return std::unexpected(std::move(text.error()));
        label.qualified_name = std::move(*text);
    }
    auto name = bridge::element_name(element);
    if (!name) return std::unexpected(std::move(name.error()));
    if (*name) {
        label.name = std::move(**name);
    } else {
        // Without a name of its own, the element is called by the last segment of its qualified
        // name: "Pkg::Car::wheel" gives "wheel", and text without a separator is used whole. If
        // both are missing, the name is empty.
        std::size_t separator = label.qualified_name.rfind("::");
        label.name = separator == std::string::npos ? label.qualified_name : label.qualified_name.substr(separator + 2);
    }
    label.type_name = element_class_name(element.object());
    return label;
}

std::vector<ElementSummary> label_summaries(const std::vector<FeatureLabel>& labels) {
    std::vector<ElementSummary> summaries;
    summaries.reserve(labels.size());
    for (const FeatureLabel& label : labels)
        summaries.push_back({label.name, label.qualified_name, label.type_name});
    return summaries;
}

std::string element_class_name(pyapi::Borrowed object) {
    std::string name = "Element";
    // Any failing step leaves the default in place, and the pending Python exception is dropped
    // because the plain string result cannot carry an error.
    pyapi::Ref cls = pyapi::Ref::steal(PyObject_Type(object.get()));
    pyapi::Ref qualname =
        cls ? pyapi::Ref::steal(PyType_GetQualName(reinterpret_cast<PyTypeObject*>(cls.get()))) : pyapi::Ref();
    pyapi::Ref text = qualname ? pyapi::Ref::steal(PyObject_Str(qualname.get())) : pyapi::Ref();
    if (text) {
        auto converted = bridge::to_text(text);
        if (converted) name = std::move(*converted);
    }
    PyErr_Clear();
    return name;
}

std::optional<std::pair<std::string, std::uint32_t>> feature_depth_note(const std::vector<FeatureLabel>& too_deep) {
    if (too_deep.empty()) return std::nullopt;
    // Picking the smallest qualified name makes the example independent of the order in which the
    // walk met the features.
    auto first = std::ranges::min_element(too_deep, {}, &FeatureLabel::qualified_name);
    // Only the returned count is capped at the 32-bit maximum; the message prints the full size.
    std::uint32_t count = too_deep.size() > std::numeric_limits<std::uint32_t>::max()
                              ? std::numeric_limits<std::uint32_t>::max()
                              : static_cast<std::uint32_t>(too_deep.size());
    return std::pair{fmt::format("The model nests features deeper than the supported maximum of {} levels; {} "
                                 "feature(s) (first: `{}`) and everything below them were omitted from this view.",
                                 feature_tree_max_depth, too_deep.size(), first->name),
                     count};
}

} // namespace quarve::tables
