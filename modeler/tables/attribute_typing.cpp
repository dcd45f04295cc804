/*
 * Searches the explicit typings of a feature and of the features it redefines, either for the
 * presence of one or for the numeric kind it names. Both searches pass a step to
 * walk_redefinitions, which runs it on a feature's heritage pairs: a returned value settles the
 * search, an empty optional lets it continue. A `visited` set already used for one search would
 * cut the other short, so each needs its own.
 */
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

// Exact match on the qualified name. Natural gives Integer and Complex gives Rational, while names
// such as ScalarValues::String give nothing.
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
    auto typed = walk_redefinitions<bool>(
        feature, visited, [](bridge::FeatureRef, const HeritagePairs& pairs) -> TablesResult<std::optional<bool>> {
            for (const pyapi::Ref& relationship : pairs.relationships) {
                auto typing = explicit_typing(relationship);
                if (!typing) return std::unexpected(std::move(typing.error()));
                if (*typing) return std::optional<bool>(true);
            }
            return std::optional<bool>();
        });
    if (!typed) return std::unexpected(std::move(typed.error()));
    // The step yields either true or nothing, so having a value is the whole answer.
    return typed->has_value();
}

TablesResult<std::optional<ScalarValueKind>> numeric_kind_from_typing(bridge::FeatureRef feature,
                                                                      ElementIdSet& visited) {
    using Result = std::optional<ScalarValueKind>;
    return walk_redefinitions<ScalarValueKind>(
        feature, visited, [](bridge::FeatureRef, const HeritagePairs& pairs) -> TablesResult<Result> {
            for (const pyapi::Ref& relationship : pairs.relationships) {
                auto typing = explicit_typing(relationship);
                if (!typing) return std::unexpected(std::move(typing.error()));
                // Relationships that are not explicit typings are passed over and do not end the
                // search.
                if (!*typing) continue;
                Result kind;
                // The callback leaves the kind it found in `kind` and answers whether there was
                // one, so `kind` is set whenever `*named` is true.
                auto named = any_typing_target_name(**typing, [&](std::string_view name) {
                    kind = kind_named(name);
                    return kind.has_value();
                });
                if (!named) return std::unexpected(std::move(named.error()));
                // A typing without a numeric target does not settle the matter: the next
                // relationship is tried, then the redefined features.
                if (*named) return kind;
            }
            return Result();
        });
}

} // namespace quarve::tables
