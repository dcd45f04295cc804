/*
 * Finds out which of three link kinds a matrix cell view admits by trying them: it builds one link
 * of each kind in the model, runs the view's own filter over them and sees which survive. If a
 * target namespace is given, it must first be exposed by the cell view; otherwise no kind is
 * allowed and the answer says which single flag would expose it. The trial changes the model for a
 * short time, so the members of the test namespace are recorded before it and the new ones removed
 * after it. When the trial cannot be carried out, a warning is logged and the default answer is
 * returned.
 */
#include "modeler/tables/matrix_cell_types.hpp"

#include "modeler/bridge/editing_calls.hpp"
#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/result_pairs.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/log_targets.hpp"
#include "modeler/tables/matrix_axes.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/traceability.hpp"
#include "modeler/tables/view_settings.hpp"
#include "modeler/tables/virtual_test_namespace.hpp"
#include "platform/log/tracing.hpp"

#include <fmt/format.h>

#include <unordered_set>

namespace quarve::tables {
namespace {

namespace tracing = platform::tracing;

void warn(std::string message) {
    tracing::emit({tracing::Level::Warn, std::string(log_targets::matrix_view), std::move(message), {}});
}

// Each fallback of `determine_allowed_cell_types` returns this default-constructed value, so the
// defaults of `AllowedCellTypes` decide what a matrix admits when no trial was possible.
AllowedCellTypes all_allowed() { return AllowedCellTypes{}; }

// The trial links, inside one part definition that is removed afterwards.
struct TrialLinks {
    // `links` is moved into the filter, while `ids` stays behind to recognise the links that come
    // back.
    bridge::PartDefinition scope;
    std::vector<bridge::Element> links;
    std::array<std::string, 3> ids; // allocation, connection, derivation
};

// Appending yields a pair of membership and new element, of which only the element is passed on.
// `First` and `Second` must match the two class objects given, since the pair is extracted as
// exactly these types.
template <class First, class Second>
TablesResult<Second> append_member(pyapi::Borrowed body, pyapi::Ref membership_class, pyapi::Ref element_class) {
    QUARVE_TABLES_TRY(appended,
                      bridge::namespace_body_append_raw(body, std::move(membership_class), std::move(element_class)));
    QUARVE_TABLES_TRY(pair,
                      (bridge::extract_pair<bridge::kinds::Wrapper<First>, bridge::kinds::Wrapper<Second>>(appended)));
    return std::move(pair.second);
}

TablesResult<std::string> link_id(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(id, bridge::element_element_id(element));
    return id.text();
}

std::vector<bridge::Feature> single_feature(bridge::FeatureRef feature) {
    std::vector<bridge::Feature> list;
    list.push_back(feature.to_owned());
    return list;
}

// Builds the smallest model that can hold all three links: a part definition in `scope`, with one
// part usage and one requirement usage inside. An error midway returns no `TrialLinks` although
// elements may already be in the model, which is why the caller cleans up by comparing members and
// not through this result.
TablesResult<TrialLinks> create_trial_links(pyapi::Borrowed package, bridge::ModelRef model,
                                            bridge::NamespaceRef scope) {
    QUARVE_TABLES_TRY(membership_class, bridge::py_getattr(package, "OwningMembership"));
    QUARVE_TABLES_TRY(body, bridge::namespace_children(scope));
    QUARVE_TABLES_TRY(definition,
                      (append_member<bridge::OwningMembership, bridge::PartDefinition>(
                          body.object(), std::move(membership_class), bridge::part_definition_type_object())));
    QUARVE_TABLES_TRY(inner, bridge::namespace_children(definition.view()));
    QUARVE_TABLES_TRY(part,
                      (append_member<bridge::FeatureMembership, bridge::PartUsage>(
                          inner.object(), bridge::feature_membership_type_object(), bridge::part_usage_type_object())));
    QUARVE_TABLES_TRY(requirement, (append_member<bridge::FeatureMembership, bridge::RequirementUsage>(
                                       inner.object(), bridge::feature_membership_type_object(),
                                       bridge::requirement_usage_type_object())));
    // Connection and allocation run from the part to the requirement. The derivation takes the
    // requirement at both ends, so a single requirement usage is enough.
    auto source = single_feature(part.view());
    auto target = single_feature(requirement.view());
    auto requirement_end = single_feature(requirement.view());
    QUARVE_TABLES_TRY(connection, append_traceability(package, source, target, definition.view(), "ConnectionUsage"));
    QUARVE_TABLES_TRY(allocation, append_traceability(package, source, target, definition.view(), "AllocationUsage"));
    QUARVE_TABLES_TRY(derivation, append_derivation(model, definition.view(), requirement_end, requirement_end));
    // These two results are checked at run time because they are handed on as elements below.
    if (!bridge::is_element(connection.object()))
        return std::unexpected(TablesError::internal("ConnectionUsage is not an Element"));
    if (!bridge::is_element(allocation.object()))
        return std::unexpected(TablesError::internal("AllocationUsage is not an Element"));
    TrialLinks trial{std::move(definition), {}, {}};
    QUARVE_TABLES_TRY(connection_id, link_id(connection.view()));
    QUARVE_TABLES_TRY(allocation_id, link_id(allocation.view()));
    QUARVE_TABLES_TRY(derivation_id, link_id(derivation.view()));
    // The order here must match the kind indexes of `AllowedCellTypes::allowed`. The order of
    // `links` is different, which does no harm because the results are matched by id and not by
    // position.
    trial.ids = {std::move(allocation_id), std::move(connection_id), std::move(derivation_id)};
    trial.links.push_back(bridge::ElementRef(connection.view()).to_owned());
    trial.links.push_back(bridge::ElementRef(allocation.view()).to_owned());
    trial.links.push_back(bridge::ElementRef(derivation.view()).to_owned());
    return trial;
}

// The hidden-namespace answer, or nothing when the namespace is visible.
TablesResult<std::optional<HiddenNamespace>> hidden_namespace(bridge::ViewUsageRef cell_view, std::string_view id,
                                                              const IdTextSet* exposed_ids) {
    using Result = std::optional<HiddenNamespace>;
    QUARVE_TABLES_TRY(include_reference, evaluate_expression(cell_view, "includeReferenceElements"));
    QUARVE_TABLES_TRY(include_abstract, evaluate_expression(cell_view, "includeAbstractElements"));
    QUARVE_TABLES_TRY(expose_heritage, evaluate_expression(cell_view, "exposeFeaturesAndHeritage"));
    // Ids collected earlier for the cell part save a second exposure walk. They must be the ids
    // from before the filter, or a namespace that is exposed but filtered out would count as
    // hidden.
    if (exposed_ids != nullptr) {
        if (exposed_ids->contains(std::string(id))) return Result();
    } else {
        QUARVE_TABLES_TRY(visible,
                          is_exposed_by_view_part(cell_view, id, include_reference, include_abstract, expose_heritage));
        if (visible) return Result();
    }
    // Each probe turns on one flag and leaves the others as the view has them. With both flags off
    // and a namespace that needs abstract elements, the first probe (true, false) misses and the
    // second (false, true) hits, giving `includeAbstractElements`. If the namespace needs both
    // flags at once, neither probe hits and `admitting_flag` keeps its default.
    HiddenNamespace hidden;
    QUARVE_TABLES_TRY(with_reference, is_exposed_by_view_part(cell_view, id, true, include_abstract, expose_heritage));
    if (with_reference) {
        hidden.admitting_flag = "includeReferenceElements";
    } else {
        QUARVE_TABLES_TRY(with_abstract,
                          is_exposed_by_view_part(cell_view, id, include_reference, true, expose_heritage));
        if (with_abstract) hidden.admitting_flag = "includeAbstractElements";
    }
    QUARVE_TABLES_TRY(name, exposed_namespace_display_name(cell_view, id));
    hidden.name = std::move(name);
    return Result(std::move(hidden));
}

// The members of the namespace, as the objects they are.
TablesResult<std::vector<pyapi::Ref>> namespace_members(bridge::NamespaceRef scope) {
    QUARVE_TABLES_TRY(body, bridge::namespace_children(scope));
    QUARVE_TABLES_TRY(elements, bridge::namespace_body_elements(body.view()));
    QUARVE_TABLES_TRY(members, bridge::list_object_vec(elements.object()));
    return std::move(members);
}

// Removes every member that `before` does not hold; what cannot be read or removed is reported.
void remove_new_members(bridge::NamespaceRef scope, const std::vector<pyapi::Ref>& before) {
    auto report = [](TablesError error) {
        warn(fmt::format("Failed to remove validation elements: {}", tables_error_display(error)));
    };
    // Members are compared by object identity, not by id or name, so `before` has to stay alive
    // until this is done.
    std::unordered_set<PyObject*> kept;
    for (const pyapi::Ref& member : before)
        kept.insert(member.get());
    // The members are copied into a list first, so removing from the body does not disturb the
    // loop.
    auto members = namespace_members(scope);
    if (!members) return report(std::move(members.error()));
    auto body = bridge::namespace_children(scope);
    if (!body) return report(TablesError(std::move(body.error())));
    for (const pyapi::Ref& member : *members) {
        if (kept.contains(member.get())) continue;
        auto element = bridge::cast_into_element(member.clone());
        if (!element) return report(TablesError(element.error().to_python_error()));
        auto removed = bridge::namespace_body_remove_element(body->object(), std::move(*element));
        if (!removed) return report(TablesError(std::move(removed.error())));
    }
}

} // namespace

TablesResult<AllowedCellTypes> determine_allowed_cell_types(bridge::ViewUsageRef cell_view, bridge::ModelRef model,
                                                            bridge::StdlibRef lib,
                                                            std::optional<std::string_view> namespace_id,
                                                            const IdTextSet* exposed_ids) {
    QUARVE_TABLES_TRY(package, import_quarve_module());
    // A hidden namespace settles the answer before anything is added to the model. Without an id
    // this check is skipped.
    if (namespace_id) {
        QUARVE_TABLES_TRY(hidden, hidden_namespace(cell_view, *namespace_id, exposed_ids));
        if (hidden) return AllowedCellTypes{{false, false, false}, std::move(*hidden)};
    }
    QUARVE_TABLES_TRY(scope, find_virtual_test_namespace(model));
    if (!scope) {
        warn(fmt::format("Virtual test namespace {} not found in model \u2014 falling back to all-types-allowed.",
                         virtual_test_namespace_name));
        return all_allowed();
    }
    auto fall_back = [](const TablesError& error) {
        warn(fmt::format("Failed to determine allowed cell types: {}; assuming all types allowed",
                         tables_error_display(error)));
        return all_allowed();
    };
    // The record must be taken before the trial starts. If it cannot be read, no trial is made,
    // since its elements could not be told from the others afterwards.
    auto before = namespace_members(scope->view());
    if (!before) return fall_back(before.error());
    // Neither outcome is checked until the removal has run. A failed trial gets an empty filter
    // outcome as a placeholder, so both paths reach the removal.
    auto trial = create_trial_links(package, model, scope->view());
    auto filtered = trial ? evaluate_view_filter(cell_view, std::move(trial->links), lib)
                          : pyapi::PyResult<FilterOutcome>(FilterOutcome{});
    // The trial's elements go on every path, a half-built trial's included.
    remove_new_members(scope->view(), *before);
    if (!trial) return fall_back(trial.error());
    if (!filtered) return fall_back(TablesError(std::move(filtered.error())));
    // Starts with nothing allowed and turns on the kinds whose link survived. If the filter keeps
    // the allocation and the derivation, the result is {true, false, true}. An id that cannot be
    // read here returns an error instead of the fallback, but the removal has already run.
    AllowedCellTypes result{{false, false, false}, std::nullopt};
    for (const bridge::Element& kept : filtered->kept) {
        QUARVE_TABLES_TRY(id, link_id(kept.view()));
        for (std::size_t kind = 0; kind < trial->ids.size(); ++kind)
            if (id == trial->ids[kind]) result.allowed[kind] = true;
    }
    return result;
}

// Takes the first exposed element with this id and prefers its declared name, then its qualified
// name; an empty name counts as missing. If no exposed element has the id, the id itself is
// returned, so the caller has a text to show in either case.
TablesResult<std::string> exposed_namespace_display_name(bridge::ViewUsageRef cell_view, std::string_view id) {
    QUARVE_TABLES_TRY(exposed, bridge::view_usage_exposed_elements(cell_view));
    QUARVE_TABLES_TRY(elements, bridge::collect_vec<bridge::Element>(exposed.object()));
    for (const bridge::Element& element : elements) {
        QUARVE_TABLES_TRY(element_id, link_id(element.view()));
        if (element_id != id) continue;
        QUARVE_TABLES_TRY(declared, bridge::element_declared_name(element.view()));
        if (declared && !declared->empty()) return std::move(*declared);
        QUARVE_TABLES_TRY(qualified, bridge::element_qualified_name(element.view()));
        if (qualified) {
            QUARVE_TABLES_TRY(text, bridge::object_str(qualified->object()));
            if (!text.empty()) return std::move(text);
        }
        return std::string("<unnamed>");
    }
    return std::string(id);
}

} // namespace quarve::tables
