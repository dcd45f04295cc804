#pragma once

#include "modeler/bridge/element_id.hpp"
#include "modeler/bridge/model_wrapper.hpp"
#include "pyapi/python_error.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// The library packages a reader needs, by exact qualified-name text; a later package with a
// needed name replaces an earlier one, and the scan stops once every name has been seen.
pyapi::PyResult<std::vector<std::optional<bridge::Package>>>
find_library_packages(bridge::ModelRef model, std::span<const std::string_view> names);

// The member `name` of a namespace taken as a namespace / a feature; nothing when it is missing
// or of another kind.
pyapi::PyResult<std::optional<bridge::Namespace>> member_namespace(bridge::NamespaceRef scope, std::string_view name);
pyapi::PyResult<std::optional<bridge::Feature>> member_feature(bridge::NamespaceRef scope, std::string_view name);

// The URL text of the element's document.
pyapi::PyResult<std::string> element_document_url(bridge::ElementRef element);

// The text of the element's qualified name; nothing when it has none.
pyapi::PyResult<std::optional<std::string>> qualified_name_string(bridge::ElementRef element);

// Declared name, else declared short name, else the qualified-name text, else "<anonymous>".
pyapi::PyResult<std::string> element_display_name(bridge::ElementRef element);

// The first attribute usage named `name` among the column's own members (its body), else,
// when `more` is given, among those elements.
pyapi::PyResult<std::optional<bridge::AttributeUsage>> own_attribute_named(bridge::NamespaceRef column,
                                                                           std::string_view name);
pyapi::PyResult<std::optional<bridge::AttributeUsage>> first_attribute_named(std::span<const bridge::Feature> features,
                                                                             std::string_view name);

// The features an iterator of the model yields, or its failure.
pyapi::PyResult<std::vector<bridge::Feature>> collected_features(pyapi::PyResult<bridge::LazyIterator>&& iterator);

// A type's features (`features`) or inherited features, collected.
pyapi::PyResult<std::vector<bridge::Feature>> features_of(bridge::TypeRef type);
pyapi::PyResult<std::vector<bridge::Feature>> inherited_features_of(bridge::TypeRef type);

// The element id of the referent of a feature value expression that is a feature reference,
// with the referent; nothing for any other expression or without a referent.
struct ReferencedFeature {
    bridge::Feature referent;
    bridge::ElementId id;
};
pyapi::PyResult<std::optional<ReferencedFeature>> referenced_feature(bridge::ExpressionRef expression);

} // namespace quarve::tables
