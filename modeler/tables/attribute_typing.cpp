#include "modeler/tables/attribute_typing.hpp"

#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/heritage_pairs.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace quarve::tables {
namespace {

std::optional<ScalarValueKind> kind_named(std::string_view qualified_name) {
    static constexpr std::pair<std::string_view, ScalarValueKind> names[] = {
        {"ScalarValues::Integer", ScalarValueKind::Integer},   {"ScalarValues::Natural", ScalarValueKind::Integer},
        {"ScalarValues::Positive", ScalarValueKind::Integer},  {"ScalarValues::Real", ScalarValueKind::Rational},
        {"ScalarValues::Rational", ScalarValueKind::Rational}, {"ScalarValues::Complex", ScalarValueKind::Rational},
    };
    for (const auto& [name, kind] : names)
        if (name == qualified_name) return kind;
    return std::nullopt;
}

} // namespace

TablesResult<bool> has_explicit_typing(bridge::FeatureRef feature, ElementIdSet& visited) {
    auto entered = enter_feature(feature, visited);
    if (!entered || !*entered) return entered;
    auto pairs = read_heritage_pairs(feature);
    if (!pairs) return std::unexpected(std::move(pairs.error()));
    for (const pyapi::Ref& relationship : pairs->relationships) {
        auto typing = explicit_typing(relationship);
        if (!typing) return std::unexpected(std::move(typing.error()));
        if (*typing) return true;
    }
    return first_through_redefinitions<bool>(
        *pairs, [&](bridge::FeatureRef redefined) { return has_explicit_typing(redefined, visited); });
}

TablesResult<std::optional<ScalarValueKind>> numeric_kind_from_typing(bridge::FeatureRef feature,
                                                                      ElementIdSet& visited) {
    using Result = std::optional<ScalarValueKind>;
    auto entered = enter_feature(feature, visited);
    if (!entered) return std::unexpected(std::move(entered.error()));
    if (!*entered) return Result();
    auto pairs = read_heritage_pairs(feature);
    if (!pairs) return std::unexpected(std::move(pairs.error()));
    for (const pyapi::Ref& relationship : pairs->relationships) {
        auto typing = explicit_typing(relationship);
        if (!typing) return std::unexpected(std::move(typing.error()));
        if (!*typing) continue;
        Result kind;
        auto named = any_typing_target_name(**typing, [&](std::string_view name) {
            kind = kind_named(name);
            return kind.has_value();
        });
        if (!named) return std::unexpected(std::move(named.error()));
        if (*named) return kind;
    }
    return first_through_redefinitions<Result>(
        *pairs, [&](bridge::FeatureRef redefined) { return numeric_kind_from_typing(redefined, visited); });
}

} // namespace quarve::tables
