/*
 * Provides typed getters for the properties of model objects, generated from a single table. Each
 * row names the getter, the class it accepts, the Python attribute it reads and the kind that
 * converts the value. The table is expanded twice: first into inline functions inside a nested
 * namespace, then into using declarations that lift those functions into the bridge namespace. At
 * run time every getter goes through `read_property`, which fetches the attribute and hands it to
 * the kind, and nothing is cached between calls.
 */
#pragma once

#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/value_kinds.hpp"

namespace quarve::bridge {

// Reads `attribute` from the object afresh and converts it by `Kind`.
template <class Kind>
pyapi::PyResult<typename Kind::Value> read_property(pyapi::Borrowed receiver, std::string_view attribute) {
    // Reading an attribute may run Python code, such as a property's getter, so two reads of the
    // same property can give different objects or fail differently. A caller that needs one
    // consistent value should read once and keep the result.
    auto value = py_getattr(receiver, attribute);
    // The exception raised by the attribute read is passed on unchanged; the kind is not
    // consulted.
    if (!value) return std::unexpected(std::move(value.error()));
    // `value` keeps its reference until the conversion has returned, so the kind works on a live
    // object even if the receiver made it just for this read. A value that the kind rejects is
    // reported as an error through the same result type as a failed read, so callers have one
    // error path for both.
    return Kind::convert(*value);
}

namespace property_catalogue {
using namespace kinds;
// X(getter, receiver class, attribute, kind)
#define QUARVE_BRIDGE_PROPERTIES(X)                                                                                    \
    X(element_element_id, Element, element_id, Uuid)                                                                   \
    X(element_qualified_name, Element, qualified_name, OptionalWrapper<QualifiedName>)                                 \
    X(element_name, Element, name, OptionalText)                                                                       \
    X(element_short_name, Element, short_name, OptionalText)                                                           \
    X(element_declared_name, Element, declared_name, OptionalText)                                                     \
    X(element_declared_short_name, Element, declared_short_name, OptionalText)                                         \
    X(element_owner, Element, owner, OptionalWrapper<Element>)                                                         \
    X(element_owned_elements, Element, owned_elements, Wrapper<LazyIterator>)                                          \
    X(element_documentation, Element, documentation, Wrapper<LazyIterator>)                                            \
    X(element_is_library_element, Element, is_library_element, Boolean)                                                \
    X(element_document, Element, document, Wrapper<Document>)                                                          \
    X(element_cst_node, Element, cst_node, OptionalWrapper<CstNode>)                                                   \
    X(element_path, Element, path, Wrapper<Path>)                                                                      \
    X(feature_feature_value_expression, Feature, feature_value_expression, OptionalWrapper<Expression>)                \
    X(feature_owning_type, Feature, owning_type, OptionalWrapper<Type>)                                                \
    X(feature_feature_value, Feature, feature_value, OptionalWrapper<FeatureValue>)                                    \
    X(feature_feature_target, Feature, feature_target, Wrapper<Feature>)                                               \
    X(feature_owning_feature_membership, Feature, owning_feature_membership, OptionalWrapper<FeatureMembership>)       \
    X(type_heritage, Type, heritage, Wrapper<Heritage>)                                                                \
    X(type_features, Type, features, Wrapper<LazyIterator>)                                                            \
    X(type_inherited_features, Type, inherited_features, Wrapper<LazyIterator>)                                        \
    X(type_is_abstract, Type, is_abstract, Boolean)                                                                    \
    X(type_declared_multiplicity, Type, declared_multiplicity, OptionalWrapper<MultiplicityRange>)                     \
    X(namespace_children, Namespace, children, Wrapper<NamespaceBody>)                                                 \
    X(namespace_prefixes, Namespace, prefixes, Wrapper<NamespacePrefixes>)                                             \
    X(namespace_body_elements, NamespaceBody, elements, Wrapper<ContainerView>)                                        \
    X(heritage_relationships, Heritage, relationships, Wrapper<ContainerView>)                                         \
    X(heritage_elements, Heritage, elements, Wrapper<ContainerView>)                                                   \
    X(relationship_targets, Relationship, targets, Wrapper<ContainerView>)                                             \
    X(relationship_is_implied, Relationship, is_implied, Boolean)                                                      \
    X(usage_is_reference, Usage, is_reference, Boolean)                                                                \
    X(view_usage_view_conditions, ViewUsage, view_conditions, Wrapper<LazyIterator>)                                   \
    X(view_usage_exposed_elements, ViewUsage, exposed_elements, Wrapper<LazyImportsIterator>)                          \
    X(metadata_usage_metadata_definition, MetadataUsage, metadata_definition, OptionalWrapper<MetadataDefinition>)     \
    X(feature_value_is_default, FeatureValue, is_default, Boolean)                                                     \
    X(connector_as_usage_declared_ends, ConnectorAsUsage, declared_ends, Wrapper<ConnectorAsUsageEnds>)                \
    X(connector_as_usage_target_features, ConnectorAsUsage, target_features, Wrapper<LazyIterator>)                    \
    X(compilation_report_diagnostics, CompilationReport, diagnostics, Wrapper<ContainerView>)                          \
    X(document_url, Document, url, Wrapper<Url>)                                                                       \
    X(model_lib, Model, lib, Wrapper<Stdlib>)                                                                          \
    X(cst_node_start_point, CstNode, start_point, Wrapper<PositionUtf8>)                                               \
    X(cst_node_end_point, CstNode, end_point, Wrapper<PositionUtf8>)                                                   \
    X(position_utf8_line, PositionUtf8, line, Integer)                                                                 \
    X(position_utf8_character, PositionUtf8, character, Integer)                                                       \
    X(literal_integer_value, LiteralInteger, value, Integer)                                                           \
    X(requirement_constraint_membership_kind, RequirementConstraintMembership, kind,                                   \
      Member<RequirementConstraintKind>)                                                                               \
    X(feature_reference_expression_referent, FeatureReferenceExpression, referent, OptionalWrapper<Feature>)           \
    X(invocation_expression_arguments, InvocationExpression, arguments, Wrapper<ArgumentsAccessor>)                    \
    X(instantiation_expression_instantiated_type, InvocationExpression, instantiated_type, OptionalWrapper<Type>)

// The row `X(position_utf8_line, PositionUtf8, line, Integer)` becomes a function
// `position_utf8_line` that takes a borrowed `PositionUtf8` and calls `read_property<Integer>`
// with the text "line". The attribute text is made from the third column, so a misspelt attribute
// still compiles and fails only when it is read. A wrapper of a derived class converts to the
// receiver type implicitly, while one of an unrelated class is refused by the compiler.
#define QUARVE_BRIDGE_DEFINE_GETTER(getter, Class, attribute, Kind)                                                    \
    inline pyapi::PyResult<Kind::Value> getter(Borrowed<classes::Class> receiver) {                                    \
        return read_property<Kind>(receiver.object(), #attribute);                                                     \
    }
// The getter name and the receiver class are independent columns:
// `instantiation_expression_instantiated_type` takes an `InvocationExpression`. The preprocessor
// splits arguments at commas outside parentheses, and angle brackets do not protect them, so a
// kind with two template arguments would have to be given an alias before it could stand in a row.
QUARVE_BRIDGE_PROPERTIES(QUARVE_BRIDGE_DEFINE_GETTER)
#undef QUARVE_BRIDGE_DEFINE_GETTER
} // namespace property_catalogue

// The getters are defined in the nested namespace because its using directive lets the rows write
// kinds such as `Boolean` or `OptionalWrapper` unqualified. Only the getter names are lifted out,
// so that directive does not spill into the bridge namespace and its users. The other three
// columns are ignored here.
#define QUARVE_BRIDGE_EXPORT_GETTER(getter, Class, attribute, Kind) using property_catalogue::getter;
// Using the same table for both expansions keeps them in step: a new row is defined and exported
// together, and a removed one disappears from both.
QUARVE_BRIDGE_PROPERTIES(QUARVE_BRIDGE_EXPORT_GETTER)
#undef QUARVE_BRIDGE_EXPORT_GETTER

// The text its own `__str__` gives (looked up on the object and called, not `str()`).
pyapi::PyResult<std::string> object_str(pyapi::Borrowed object);
// The same call, with whatever it returned.
pyapi::PyResult<pyapi::Ref> call_str_method(pyapi::Borrowed object);
// Sets `is_end` of the feature to True.
pyapi::PyResult<void> feature_set_is_end(FeatureRef feature);

} // namespace quarve::bridge
