/*
 * Answers which usages of a kind an element has, which constraints a requirement's memberships
 * mark, and which general elements a type reaches. The two usage navigations share one path:
 * `usage_candidates` reads an element's usages into the caller's cache, and each navigation then
 * filters that list with its own test. The heritage navigation does not use the cache and walks
 * explicit specializations level by level. An element of the wrong class gives an empty optional,
 * which differs from a present list with nothing in it.
 */
#include "modeler/tables/usage_navigation.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/support_routines.hpp"

namespace quarve::tables {
namespace {

// The attribute is looked up by name at run time, so the cast checks what came back before the
// iterator is collected.
pyapi::PyResult<std::vector<bridge::Usage>> usages_of(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(usages, bridge::py_getattr(element.object(), "usages"));
    QUARVE_TABLES_TRY(iterator, bridge::or_type_error(bridge::cast_lazy_iterator_ref(usages)));
    return bridge::collect_usage_vec(iterator);
}

// Whether the usage is of the class of a `UsageKind`: with subtypes through the package's
// `try_cast`, else by its exact Python type.
template <class C>
pyapi::PyResult<bool> usage_is(bridge::UsageRef usage, bool include_subtypes) {
    if (!include_subtypes) {
        pyapi::Ref cls = bridge::type_object<C>();
        // Compares the type objects by identity, so an instance of a subclass is refused here
        // although the cast below would accept it.
        return reinterpret_cast<PyObject*>(Py_TYPE(usage.object().get())) == cls.get();
    }
    QUARVE_TABLES_TRY(cast, bridge::try_cast_to<bridge::Owned<C>>(usage));
    return cast.has_value();
}

pyapi::PyResult<bool> usage_of_kind(bridge::UsageRef usage, std::uint8_t kind, bool include_subtypes) {
    namespace c = bridge::classes;
    // The case numbers are `UsageKind` indices and must stay in step with that enumeration.
    switch (kind) {
    case 1: return usage_is<c::OccurrenceUsage>(usage, include_subtypes);
    case 2: return usage_is<c::AttributeUsage>(usage, include_subtypes);
    case 3: return usage_is<c::ItemUsage>(usage, include_subtypes);
    case 4: return usage_is<c::PartUsage>(usage, include_subtypes);
    case 5: return usage_is<c::PortUsage>(usage, include_subtypes);
    case 6: return usage_is<c::ConnectionUsage>(usage, include_subtypes);
    case 7: return usage_is<c::ActionUsage>(usage, include_subtypes);
    case 8: return usage_is<c::ConstraintUsage>(usage, include_subtypes);
    case 9: return usage_is<c::AssertConstraintUsage>(usage, include_subtypes);
    case 10: return usage_is<c::RequirementUsage>(usage, include_subtypes);
    // Kind 0, like any number without a case, accepts every usage whatever `include_subtypes`
    // says.
    default: return true;
    }
}

pyapi::PyResult<bool> constraint_membership_matches(bridge::UsageRef usage, std::uint8_t kind) {
    QUARVE_TABLES_TRY(constraint, bridge::try_cast_constraint_usage(usage));
    if (!constraint) return false;
    // Requirement and assert constraint usages are constraint usages too, so they pass the cast
    // above and have to be ruled out by name.
    if (bridge::is_requirement_usage(usage.object()) || bridge::is_assert_constraint_usage(usage.object()))
        return false;
    QUARVE_TABLES_TRY(membership, bridge::feature_owning_feature_membership(usage));
    if (!membership) return false;
    // The kind is stored on the membership, not on the constraint. A constraint owned through
    // another sort of membership is left out, even when `kind` would take both values.
    auto constraint_membership = bridge::cast_requirement_constraint_membership_ref(membership->object());
    if (!constraint_membership) return false;
    QUARVE_TABLES_TRY(membership_kind, bridge::requirement_constraint_membership_kind(*constraint_membership));
    switch (kind) {
    case requirement_constraint_kind::required:
        return membership_kind == bridge::RequirementConstraintKind::Requirement;
    case requirement_constraint_kind::assumed: return membership_kind == bridge::RequirementConstraintKind::Assumption;
    // Any other index takes required and assumed constraints alike.
    default: return true;
    }
}

} // namespace

pyapi::PyResult<std::vector<bridge::Element>> explicit_heritage_targets(bridge::TypeRef type, bool typings_only) {
    QUARVE_TABLES_TRY(heritage, bridge::type_heritage(type));
    QUARVE_TABLES_TRY(relationships_view, bridge::heritage_relationships(heritage.view()));
    QUARVE_TABLES_TRY(relationships, bridge::list_object_vec(relationships_view.object()));
    std::vector<bridge::Element> targets;
    for (const pyapi::Ref& object : relationships) {
        // A feature typing is itself a specialization, so without `typings_only` the list holds
        // typings as well.
        bool wanted = typings_only ? bridge::is_feature_typing(object) : bridge::is_specialization(object);
        if (!wanted) continue;
        auto relationship = bridge::cast_relationship_ref(object);
        if (!relationship) continue;
        QUARVE_TABLES_TRY(implied, bridge::relationship_is_implied(*relationship));
        if (implied) continue;
        QUARVE_TABLES_TRY(targets_view, bridge::relationship_targets(*relationship));
        QUARVE_TABLES_TRY(found, bridge::element_vec_from_sequence(targets_view.object()));
        // Targets keep the order of their relationships, and repeats stay in: two relationships to
        // one element give it twice. `navigate_heritage` removes repeats by id.
        for (bridge::Element& target : found)
            targets.push_back(std::move(target));
    }
    return targets;
}

// On success the pointer is not null; an element of the wrong class shows as an empty optional
// behind it. It points into `cache`, so it must not outlive the cache.
pyapi::PyResult<const UsageCandidates*> usage_candidates(UsageCandidateCache& cache, bridge::ElementRef element) {
    QUARVE_TABLES_TRY(id, bridge::element_element_id(element));
    if (const UsageCandidates* cached = cache.find(id)) return cached;
    // The negative answer is stored too, so a second request for this id ends at the lookup above.
    if (!bridge::is_definition(element.object()) && !bridge::is_usage(element.object()))
        return &cache.store(id, std::nullopt);
    QUARVE_TABLES_TRY(usages, usages_of(element));
    std::vector<UsageCandidate> candidates;
    candidates.reserve(usages.size());
    for (bridge::Usage& usage : usages) {
        // An unreadable tier only leaves the usage out.
        auto library = is_standard_library_element(usage);
        if (!library || *library) continue;
        // Both names are read up front, so later name filters compare stored strings without
        // asking the model again.
        QUARVE_TABLES_TRY(name, bridge::element_name(usage));
        QUARVE_TABLES_TRY(short_name, bridge::element_short_name(usage));
        candidates.push_back({std::move(name), std::move(short_name), std::move(usage)});
    }
    return &cache.store(id, std::move(candidates));
}

pyapi::PyResult<Navigation> navigate_usages(bridge::ElementRef element, std::uint8_t kind, bool include_subtypes,
                                            std::optional<NameFilter> name_filter, UsageCandidateCache& cache) {
    QUARVE_TABLES_TRY(candidates, usage_candidates(cache, element));
    if (!*candidates) return Navigation();
    std::vector<bridge::Element> found;
    for (const UsageCandidate& candidate : **candidates) {
        if (name_filter) {
            // Any `name_type` other than `short_name` filters on the name. A candidate lacking the
            // chosen name fails the filter.
            const auto& name = name_filter->name_type == name_type::short_name ? candidate.short_name : candidate.name;
            if (!name || *name != name_filter->text) continue;
        }
        QUARVE_TABLES_TRY(accepted, usage_of_kind(candidate.usage, kind, include_subtypes));
        // The cache keeps its candidate for later navigations, so the result takes a new owned
        // reference instead of moving the usage out.
        if (accepted) found.push_back(bridge::upcast_into_element(candidate.usage.view().to_owned()));
    }
    return Navigation(std::move(found));
}

pyapi::PyResult<Navigation> navigate_requirement_constraints(bridge::ElementRef element, std::uint8_t kind,
                                                             UsageCandidateCache& cache) {
    // Narrower than the check in `usage_candidates`: other definitions and usages have candidates,
    // but give nothing here.
    if (!bridge::is_requirement_usage(element.object()) && !bridge::is_requirement_definition(element.object()))
        return Navigation();
    QUARVE_TABLES_TRY(candidates, usage_candidates(cache, element));
    std::vector<bridge::Element> found;
    if (!*candidates) return Navigation(std::move(found));
    for (const UsageCandidate& candidate : **candidates) {
        QUARVE_TABLES_TRY(selected, constraint_membership_matches(candidate.usage, kind));
        if (selected) found.push_back(bridge::upcast_into_element(candidate.usage.view().to_owned()));
    }
    return Navigation(std::move(found));
}

// If A specializes B and B specializes C, depth 1 from A gives B, depth 2 gives B then C, and
// depth 0 gives an empty list. Any negative depth runs until no new types turn up.
pyapi::PyResult<Navigation> navigate_heritage(bridge::ElementRef element, std::int64_t depth) {
    auto type = bridge::cast_type(element.object());
    if (!type) return Navigation();
    QUARVE_TABLES_TRY(own_id, bridge::element_element_id(element));
    // Starting with the element's own id keeps it out of the result when a cycle such as A to B to
    // A leads back to it.
    ElementIdSet visited{own_id};
    std::vector<bridge::Type> frontier;
    frontier.push_back(std::move(*type));
    std::vector<bridge::Element> result;
    for (std::int64_t level = 0; (depth < 0 || level < depth) && !frontier.empty(); ++level) {
        std::vector<bridge::Type> next;
        for (const bridge::Type& current : frontier) {
            QUARVE_TABLES_TRY(targets, explicit_heritage_targets(current, false));
            for (bridge::Element& target : targets) {
                QUARVE_TABLES_TRY(id, bridge::element_element_id(target));
                // An element reachable by several routes is kept at the first, shallowest one.
                // This also ends the unbounded walk on cyclic models.
                if (!visited.insert(id).second) continue;
                // The cast must come before `target` is moved into the result. A target that is no
                // type is still listed, but not walked further.
                if (auto general = bridge::cast_type(target.object())) next.push_back(std::move(*general));
                result.push_back(std::move(target));
            }
        }
        frontier = std::move(next);
    }
    return Navigation(std::move(result));
}

} // namespace quarve::tables
