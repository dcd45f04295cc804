#include "modeler/tables/feature_value_kind.hpp"

#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/attribute_typing.hpp"

#include <algorithm>

namespace quarve::tables {
namespace {

constexpr std::size_t visited_limit = 4096;

// Whether an explicit typing of the relationship targets "ScalarValues::Boolean".
TablesResult<bool> typing_names_boolean(const pyapi::Ref& relationship) {
    auto typing = bridge::cast_feature_typing_ref(relationship);
    if (!typing) return false;
    auto implied = bridge::relationship_is_implied(*typing);
    if (!implied) return std::unexpected(std::move(implied.error()));
    if (*implied) return false;
    auto targets = bridge::relationship_targets(*typing);
    if (!targets) return std::unexpected(std::move(targets.error()));
    auto target_list = bridge::list_element_vec(targets->object());
    if (!target_list) return std::unexpected(std::move(target_list.error()));
    for (const bridge::Element& target : *target_list) {
        auto name = bridge::element_qualified_name(target);
        if (!name) return std::unexpected(std::move(name.error()));
        if (!*name) continue;
        auto text = bridge::object_str((*name)->object());
        if (!text) return std::unexpected(std::move(text.error()));
        if (*text == "ScalarValues::Boolean") return true;
    }
    return false;
}

} // namespace

TablesResult<bool> is_boolean_feature(bridge::FeatureRef feature, ElementIdSet& visited) {
    auto id = bridge::element_element_id(bridge::upcast_element_ref(feature));
    if (!id) return std::unexpected(std::move(id.error()));
    if (!visited.insert(*id).second || visited.size() > visited_limit) return false;

    auto heritage = bridge::type_heritage(feature);
    if (!heritage) return std::unexpected(std::move(heritage.error()));
    auto relationships = bridge::heritage_relationships(heritage->view());
    if (!relationships) return std::unexpected(std::move(relationships.error()));
    auto relationship_list = bridge::list_object_vec(relationships->object());
    if (!relationship_list) return std::unexpected(std::move(relationship_list.error()));
    auto elements = bridge::heritage_elements(heritage->view());
    if (!elements) return std::unexpected(std::move(elements.error()));
    auto element_list = bridge::list_type_vec(elements->object());
    if (!element_list) return std::unexpected(std::move(element_list.error()));

    for (const pyapi::Ref& relationship : *relationship_list) {
        auto named = typing_names_boolean(relationship);
        if (!named || *named) return named;
    }
    auto expression = bridge::feature_feature_value_expression(feature);
    if (!expression) return std::unexpected(std::move(expression.error()));
    if (*expression) {
        auto literal = bridge::try_cast_literal_boolean((*expression)->view());
        if (!literal) return std::unexpected(std::move(literal.error()));
        if (*literal) return true;
    }
    std::size_t count = std::min(relationship_list->size(), element_list->size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!bridge::cast_redefinition_ref((*relationship_list)[i])) continue;
        auto redefined = bridge::try_cast_feature((*element_list)[i].view());
        if (!redefined) return std::unexpected(std::move(redefined.error()));
        if (!*redefined) continue;
        auto answer = is_boolean_feature((*redefined)->view(), visited);
        if (!answer || *answer) return answer;
    }
    return false;
}

TablesResult<FeatureValueKind> feature_value_kind(bridge::FeatureRef feature) {
    ElementIdSet typing_visited;
    auto typed = has_explicit_typing(feature, typing_visited);
    if (!typed) return std::unexpected(std::move(typed.error()));
    if (*typed) {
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
    return is_integer || is_rational ? FeatureValueKind::Rational : FeatureValueKind::Other;
}

} // namespace quarve::tables
