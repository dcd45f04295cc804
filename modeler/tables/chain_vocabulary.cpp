/*
 * Builds the lookup maps that turn ids of view library members into the program's own enumerators
 * and calculation entries. The packages are found first. Without the third package, its
 * `ContentView` or that view's `baseViewElement` the result is empty, while the other two packages
 * are optional and only fill maps. A failed read ends the whole build instead of leaving a map
 * half filled.
 */
#include "modeler/tables/chain_vocabulary.hpp"

#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/column_reads.hpp"
#include "modeler/tables/result_try.hpp"

namespace quarve::tables {
namespace {

// Enters every member of `names` found in `scope` under its id, with its index.
template <std::size_t N, class V>
pyapi::PyResult<void> enter_members(bridge::NamespaceRef scope, const std::array<std::string_view, N>& names,
                                    ElementIdMap<V>& map) {
    // The position in `names` becomes the enumerator through the cast, so the array must list its
    // names in the order of `V`. The third name, at index 2, is entered as the `V` with value 2.
    for (std::size_t index = 0; index < N; ++index) {
        QUARVE_TABLES_TRY(member, bridge::namespace_get_member(scope, names[index]));
        // A name the scope lacks is skipped but still uses up its index, so the names after it
        // keep their enumerators.
        if (!member) continue;
        QUARVE_TABLES_TRY(id, bridge::element_element_id(*member));
        map.emplace(id, static_cast<V>(index));
    }
    return {};
}

template <std::size_t N, class V>
pyapi::PyResult<void> enter_enumeration(bridge::NamespaceRef scope, std::string_view enumeration,
                                        const std::array<std::string_view, N>& names, ElementIdMap<V>& map) {
    QUARVE_TABLES_TRY(found, member_namespace(scope, enumeration));
    if (!found) return {};
    return enter_members(found->view(), names, map);
}

} // namespace

TablesResult<std::optional<ChainVocabulary>> read_chain_vocabulary(bridge::ModelRef model) {
    using Result = std::optional<ChainVocabulary>;
    // The order matters: the code below reads the results as `packages[0]`, `packages[1]` and
    // `packages[2]`.
    static constexpr std::string_view names[] = {"QuarveViews::TableViewDefinitions", "QuarveViews::NavigationSteps",
                                                 "QuarveViews"};
    QUARVE_TABLES_TRY(packages, find_library_packages(model, names));
    if (!packages[2]) return Result();
    QUARVE_TABLES_TRY(content_view, member_namespace(packages[2]->view(), "ContentView"));
    if (!content_view) return Result();
    QUARVE_TABLES_TRY(base, member_feature(content_view->view(), "baseViewElement"));
    if (!base) return Result();

    ChainVocabulary vocabulary{std::move(*base), {}, {}, {}, {}, {}};
    if (packages[1]) {
        bridge::NamespaceRef steps = packages[1]->view();
        for (const NavigationCalculation& calculation : navigation_calculations) {
            QUARVE_TABLES_TRY(member, bridge::namespace_get_member(steps, calculation.name));
            if (!member) continue;
            QUARVE_TABLES_TRY(id, bridge::element_element_id(*member));
            vocabulary.calculations.emplace(id, CalculationEntry{calculation.family, calculation.form});
        }
        QUARVE_TABLES_TRY_VOID(enter_enumeration(steps, "UsageKind", usage_kind_names, vocabulary.usage_kinds));
        QUARVE_TABLES_TRY_VOID(enter_enumeration(steps, "RequirementConstraintKindQV",
                                                 requirement_constraint_kind_names,
                                                 vocabulary.requirement_constraint_kinds));
        QUARVE_TABLES_TRY_VOID(enter_enumeration(steps, "NameType", name_type_names, vocabulary.name_types));
    }
    if (packages[0]) {
        QUARVE_TABLES_TRY_VOID(
            enter_enumeration(packages[0]->view(), "Representation", col_rep_names, vocabulary.representations));
    }
    return Result(std::move(vocabulary));
}

} // namespace quarve::tables
