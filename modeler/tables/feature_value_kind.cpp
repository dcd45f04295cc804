/*
 * Decides from a feature's typings and literal value what kind of value it takes. The boolean
 * question is answered separately, by a walk over the feature and those it redefines, and has to
 * be asked first because the other function does not yield Boolean. That function lets a numeric
 * typing decide at once and consults the value expression only when the typing settles nothing.
 */
#include "modeler/tables/feature_value_kind.hpp"

#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/attribute_typing.hpp"
#include "modeler/tables/heritage_pairs.hpp"

namespace quarve::tables {
namespace {

// Whether an explicit typing of the relationship targets "ScalarValues::Boolean".
TablesResult<bool> typing_names_boolean(const pyapi::Ref& relationship) {
    auto typing = explicit_typing(relationship);
    if (!typing) return std::unexpected(std::move(typing.error()));
    if (!*typing) return false;
    return any_typing_target_name(**typing, [](std::string_view name) { return name == "ScalarValues::Boolean"; });
}

} // namespace

TablesResult<bool> is_boolean_feature(bridge::FeatureRef feature, ElementIdSet& visited) {
    auto boolean = walk_redefinitions<bool>(
        feature, visited,
        [](bridge::FeatureRef current, const HeritagePairs& pairs) -> TablesResult<std::optional<bool>> {
            for (const pyapi::Ref& relationship : pairs.relationships) {
                auto named = typing_names_boolean(relationship);
                if (!named) return std::unexpected(std::move(named.error()));
                if (*named) return std::optional<bool>(true);
            }
            auto expression = bridge::feature_feature_value_expression(current);
            if (!expression) return std::unexpected(std::move(expression.error()));
            if (*expression) {
                // The cast tests the kind of the expression, not its value, so a literal false
                // counts as boolean just as true does.
                auto literal = bridge::try_cast_literal_boolean((*expression)->view());
                if (!literal) return std::unexpected(std::move(literal.error()));
                if (*literal) return std::optional<bool>(true);
            }
            return std::optional<bool>();
        });
    if (!boolean) return std::unexpected(std::move(boolean.error()));
    // The visitor returns either true or nothing, so having a value is the whole answer.
    return boolean->has_value();
}

TablesResult<FeatureValueKind> feature_value_kind(bridge::FeatureRef feature) {
    ElementIdSet typing_visited;
    auto typed = has_explicit_typing(feature, typing_visited);
    if (!typed) return std::unexpected(std::move(typed.error()));
    if (*typed) {
        // A fresh set is used, since ids marked by the typing walk above would otherwise count as
        // already visited.
        ElementIdSet kind_visited;
        auto numeric = numeric_kind_from_typing(feature, kind_visited);
        if (!numeric) return std::unexpected(std::move(numeric.error()));
        if (*numeric)
            return **numeric == ScalarValueKind::Integer ? FeatureValueKind::Integer : FeatureValueKind::Rational;
    }
    auto expression = bridge::feature_feature_value_expression(feature);
    if (!expression) return std::unexpected(std::move(expression.error()));
    if (!*expression) return *typed ? FeatureValueKind::Other : FeatureValueKind::Unspecified;

    auto integer = bridge::try_cast_literal_integer((*expression)->view());
    if (!integer) return std::unexpected(std::move(integer.error()));
    bool is_integer = integer->has_value();
    bool is_rational = false;
    if (!is_integer) {
        auto rational =
            bridge::py_call_method1((*expression)->object(), "try_cast", bridge::literal_rational_type_object());
        if (!rational) return std::unexpected(std::move(rational.error()));
        // None means the cast did not apply; any other object that is not a rational literal is
        // reported as an error instead of being read as Other.
        if (!pyapi::Borrowed(*rational).is_none()) {
            if (!bridge::is_literal_rational(*rational))
                return std::unexpected(bridge::cast_literal_rational_ref(*rational).error().to_python_error());
            is_rational = true;
        }
    }
    if (*typed) {
        if (is_integer) return FeatureValueKind::Integer;
        return is_rational ? FeatureValueKind::Rational : FeatureValueKind::Other;
    }
    // Without a typing, nothing limits the feature to whole numbers, so a value of 5 gives
    // Rational here, while the same 5 under a non-numeric typing gives Integer above. Other
    // expressions, such as a string literal, give Other.
    return is_integer || is_rational ? FeatureValueKind::Rational : FeatureValueKind::Other;
}

} // namespace quarve::tables
