/*
 * Answers questions about an attribute by walking its general types or its redefinitions: whether
 * it is single-valued, which value kinds type it and which enumerations it can draw from.
 * check_value_conformance joins the last two: it gathers the typing kinds as bits, goes on only if
 * there is exactly one, and tests the evaluated Python list against it. The walks record elements
 * in a `visited` set that stops cycles and bounds the work, so each question needs a fresh set. A
 * failed model call ends the walk and is passed up.
 */
#include "modeler/tables/attribute_conformance.hpp"

#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/heritage_pairs.hpp"
#include "modeler/tables/multiplicity_bounds.hpp"
#include "modeler/tables/result_try.hpp"

#include <array>
#include <string_view>

namespace quarve::tables {

namespace {

constexpr std::size_t walk_limit = 4096;

// These are bit positions, not masks: IntegerLike sets the bit 1 << 2, which is 4.
enum TypingKind : std::uint8_t { Enumeration = 0, String = 1, IntegerLike = 2, RealLike = 3, Boolean = 4 };

// Names are matched exactly. Types that share a kind share a bit, so typings by Integer and
// Natural together still count as one kind, while Integer and Real give two.
constexpr std::array<std::pair<std::string_view, TypingKind>, 8> scalar_kinds{{
    {"ScalarValues::String", String},
    {"ScalarValues::Integer", IntegerLike},
    {"ScalarValues::Natural", IntegerLike},
    {"ScalarValues::Positive", IntegerLike},
    {"ScalarValues::Real", RealLike},
    {"ScalarValues::Rational", RealLike},
    {"ScalarValues::Complex", RealLike},
    {"ScalarValues::Boolean", Boolean},
}};

// Records the element by its id and tells whether the walk may go on from it. An element met
// before is refused, and so is a new one past the limit: the 4096th distinct element is let in,
// the 4097th is not.
TablesResult<bool> enter(bridge::ElementRef element, ElementIdSet& visited) {
    QUARVE_TABLES_TRY(id, bridge::element_element_id(element));
    if (!visited.insert(id).second) return false;
    return visited.size() <= walk_limit;
}

// The kinds the typing's targets give: enumeration definitions, and the scalar value types.
TablesResult<void> add_typing_kinds(bridge::FeatureTypingRef typing, std::uint8_t& kinds) {
    QUARVE_TABLES_TRY(targets_view, bridge::relationship_targets(typing));
    QUARVE_TABLES_TRY(targets, bridge::list_element_vec(targets_view.object()));
    for (const bridge::Element& target : targets) {
        if (bridge::is_enumeration_definition(target.object())) {
            kinds |= 1U << Enumeration;
            continue;
        }
        QUARVE_TABLES_TRY(name, bridge::element_qualified_name(target.view()));
        // A target without a qualified name adds no bit, and neither does a name outside the list,
        // so such typings do not count as a second kind.
        if (!name) continue;
        QUARVE_TABLES_TRY(text, bridge::object_str(name->object()));
        for (const auto& [qualified, kind] : scalar_kinds)
            if (text == qualified) kinds |= 1U << kind;
    }
    return {};
}

} // namespace

TablesResult<bool> read_truth(pyapi::Borrowed object, std::string_view attribute) {
    QUARVE_TABLES_TRY(flag, bridge::py_getattr(object, attribute));
    int truth = PyObject_IsTrue(flag.get());
    // A negative result means that Python raised while working out the truth; the pending
    // exception is fetched into the error.
    if (truth < 0) return std::unexpected(TablesError(pyapi::PythonError::fetch()));
    return truth == 1;
}

namespace {

// Whether the feature's declared bounds make it single-valued; bounds that do not set `multi`.
TablesResult<bool> declares_single_value(bridge::FeatureRef feature, bool& multi) {
    QUARVE_TABLES_TRY(range, bridge::type_declared_multiplicity(feature));
    if (!range) return false;
    QUARVE_TABLES_TRY(cached, read_truth(range->object(), "has_cached_bounds"));
    // Without cached bounds the range says nothing, so `multi` stays as it was.
    if (!cached) return false;
    QUARVE_TABLES_TRY(bounds, read_multiplicity_bounds(range->object()));
    // An upper bound of 0 or 1 is single-valued. A bound of 2 or more, or no upper bound at all,
    // marks `multi` instead.
    if (bounds.upper && *bounds.upper < 2) return true;
    multi = true;
    return false;
}

} // namespace

TablesResult<std::uint8_t> inherited_multiplicity_kind(bridge::FeatureRef feature, ElementIdSet& visited) {
    // The starting feature is entered so that a cycle back to it stops, but its own bounds are not
    // read; only its general types are asked.
    QUARVE_TABLES_TRY(entered, enter(feature, visited));
    if (!entered) return multiplicity_kind::unknown;
    QUARVE_TABLES_TRY(generals, heritage_types(feature));
    using Entry = WalkEntry<std::uint8_t, bridge::Type>;
    bool multi = false;
    // A single-valued general feature anywhere decides; a multi-valued one only marks.
    QUARVE_TABLES_TRY(single, walk_depth_first<std::uint8_t>(
                                  std::move(generals), [&](const bridge::Type& general) -> TablesResult<Entry> {
                                      QUARVE_TABLES_TRY(library, is_standard_library_element(general.view()));
                                      // An empty entry gives neither an answer nor further types,
                                      // so this branch ends while the others go on.
                                      if (library) return Entry{};
                                      auto as_feature = bridge::cast_feature_ref(general.object());
                                      if (!as_feature) return Entry{};
                                      QUARVE_TABLES_TRY(declared, declares_single_value(*as_feature, multi));
                                      if (declared) return Entry{multiplicity_kind::single, {}};
                                      // The bounds were read before this check, so a general
                                      // feature that is refused here has still been asked; only
                                      // its own general types are left out.
                                      QUARVE_TABLES_TRY(inner, enter(*as_feature, visited));
                                      if (!inner) return Entry{};
                                      QUARVE_TABLES_TRY(more, heritage_types(*as_feature));
                                      return Entry{std::nullopt, std::move(more)};
                                  }));
    if (single) return *single;
    // With generals bounded 0..* and 1..1 the walk has already returned single above. With 0..*
    // alone the result is multi, and with no usable bounds it is unknown.
    return multi ? multiplicity_kind::multi : multiplicity_kind::unknown;
}

TablesResult<void> collect_enumeration_definitions(bridge::TypeRef type, ElementIdSet& visited,
                                                   std::vector<bridge::EnumerationDefinition>& found) {
    QUARVE_TABLES_TRY(entered, enter(type, visited));
    if (!entered) return {};
    QUARVE_TABLES_TRY(generals, heritage_types(type));
    using Entry = WalkEntry<bool, bridge::Type>;
    // No entry here carries an answer, so the walk covers all it can reach and its result matters
    // only for errors.
    auto walked =
        walk_depth_first<bool>(std::move(generals), [&](const bridge::Type& general) -> TablesResult<Entry> {
            QUARVE_TABLES_TRY(library, is_standard_library_element(general.view()));
            if (library) return Entry{};
            QUARVE_TABLES_TRY(enumeration, bridge::try_cast_enumeration_definition(general.view()));
            if (enumeration) {
                // An enumeration ends its branch: its own general types are not followed. It is
                // not entered into `visited` either, so callers should allow for duplicates in
                // `found`.
                found.push_back(std::move(*enumeration));
                return Entry{};
            }
            auto as_feature = bridge::cast_feature_ref(general.object());
            if (!as_feature) return Entry{};
            QUARVE_TABLES_TRY(inner, enter(*as_feature, visited));
            if (!inner) return Entry{};
            QUARVE_TABLES_TRY(more, heritage_types(*as_feature));
            return Entry{std::nullopt, std::move(more)};
        });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return {};
}

TablesResult<void> collect_typing_kinds(bridge::FeatureRef feature, ElementIdSet& visited, std::uint8_t& kinds) {
    auto walked = walk_redefinitions<bool>(
        feature, visited, [&](bridge::FeatureRef, const HeritagePairs& pairs) -> TablesResult<std::optional<bool>> {
            for (const pyapi::Ref& relationship : pairs.relationships) {
                QUARVE_TABLES_TRY(typing, explicit_typing(relationship));
                if (!typing) continue;
                QUARVE_TABLES_TRY_VOID(add_typing_kinds(*typing, kinds));
            }
            // An empty optional keeps the walk going, so the bits of redefined features add to
            // those of the feature itself.
            return std::optional<bool>();
        });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return {};
}

TablesResult<bool> values_are_enumeration_literals(bridge::FeatureRef feature, const std::vector<pyapi::Ref>& values) {
    std::vector<bridge::EnumerationDefinition> definitions;
    ElementIdSet visited;
    QUARVE_TABLES_TRY_VOID(collect_enumeration_definitions(feature, visited, definitions));
    // Definitions are compared by element id, which also removes duplicates and does not depend on
    // two wrappers being the same object.
    ElementIdSet ids;
    for (const bridge::EnumerationDefinition& definition : definitions) {
        QUARVE_TABLES_TRY(id, bridge::element_element_id(definition.view()));
        ids.insert(id);
    }
    for (const pyapi::Ref& value : values) {
        // Each value must be an enumeration usage whose owner is one of the collected definitions.
        // For a feature typed by an enumeration Color, a literal owned by Color passes and one
        // owned by Size fails the whole list. An empty list passes.
        auto literal = bridge::cast_enumeration_usage_ref(value);
        if (!literal) return false;
        QUARVE_TABLES_TRY(owner, bridge::element_owner(*literal));
        if (!owner || !bridge::is_enumeration_definition(owner->object())) return false;
        QUARVE_TABLES_TRY(owner_id, bridge::element_element_id(owner->view()));
        if (!ids.contains(owner_id)) return false;
    }
    return true;
}

// In Python `bool` is a subclass of `int`, so PyLong_Check alone would accept True.
bool all_values_are_integers(const std::vector<pyapi::Ref>& values) {
    for (const pyapi::Ref& value : values)
        if (!PyLong_Check(value.get()) || PyBool_Check(value.get())) return false;
    return true;
}

// Integers and floats may be mixed: [1, 2.5] passes, while [1, True] does not.
bool all_values_are_numbers(const std::vector<pyapi::Ref>& values) {
    for (const pyapi::Ref& value : values) {
        bool integer = PyLong_Check(value.get()) && !PyBool_Check(value.get());
        if (!integer && !PyFloat_Check(value.get())) return false;
    }
    return true;
}

TablesResult<std::uint8_t> check_value_conformance(bridge::FeatureRef feature, pyapi::Borrowed value) {
    // A lone value or a list of fewer than two items conforms without any look at the typing.
    if (!PyList_Check(value.get()) || PyList_Size(value.get()) < 2) return conformance::conforms;
    std::uint8_t kinds = 0;
    ElementIdSet visited;
    // One Integer typing gives kinds = 4, and 4 & 3 is 0, so the check goes on. Integer and Real
    // give 12, and 12 & 11 is 8, so the result is unchecked.
    QUARVE_TABLES_TRY_VOID(collect_typing_kinds(feature, visited, kinds));
    // Exactly one kind: a single bit.
    if (kinds == 0 || (kinds & (kinds - 1)) != 0) return conformance::unchecked;
    QUARVE_TABLES_TRY(items, bridge::list_object_vec(value));
    auto verdict = [](bool ok) { return ok ? conformance::conforms : conformance::some_do_not_conform; };
    switch (kinds) {
    case 1U << Enumeration: {
        // This runs a second walk with its own visited set, since the one above has already
        // recorded the feature and would refuse it.
        QUARVE_TABLES_TRY(literals, values_are_enumeration_literals(feature, items));
        return verdict(literals);
    }
    case 1U << IntegerLike: return verdict(all_values_are_integers(items));
    case 1U << RealLike: return verdict(all_values_are_numbers(items));
    // A single String or Boolean kind ends here, so such lists are unchecked even when every item
    // would fit.
    default: return conformance::unchecked;
    }
}

} // namespace quarve::tables
