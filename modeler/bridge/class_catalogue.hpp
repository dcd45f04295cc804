#pragma once

// The classes of the modelling package that the bridge wraps, one row each:
// X(module, Class, snake_name, Base). `Base` is the class whose wrappers a wrapper of `Class`
// may be upcast to; it records the package's class hierarchy, so every base comes before its
// subclasses. `Root` marks classes used without a base.
#define QUARVE_BRIDGE_CLASSES(X)                                                                                       \
    X(core, AstNode, ast_node, Root)                                                                                   \
    X(core, Element, element, AstNode)                                                                                 \
    X(core, Namespace, namespace, Element)                                                                             \
    X(core, Package, package, Namespace)                                                                               \
    X(core, Type, type, Namespace)                                                                                     \
    X(core, Definition, definition, Type)                                                                              \
    X(core, PartDefinition, part_definition, Definition)                                                               \
    X(core, ViewDefinition, view_definition, PartDefinition)                                                           \
    X(core, RequirementDefinition, requirement_definition, Definition)                                                 \
    X(core, MetadataDefinition, metadata_definition, Definition)                                                       \
    X(core, EnumerationDefinition, enumeration_definition, Definition)                                                 \
    X(core, Feature, feature, Type)                                                                                    \
    X(core, MultiplicityRange, multiplicity_range, Feature)                                                            \
    X(core, Usage, usage, Feature)                                                                                     \
    X(core, AttributeUsage, attribute_usage, Usage)                                                                    \
    X(core, EnumerationUsage, enumeration_usage, AttributeUsage)                                                       \
    X(core, OccurrenceUsage, occurrence_usage, Usage)                                                                  \
    X(core, ItemUsage, item_usage, OccurrenceUsage)                                                                    \
    X(core, PartUsage, part_usage, ItemUsage)                                                                          \
    X(core, ViewUsage, view_usage, PartUsage)                                                                          \
    X(core, MetadataUsage, metadata_usage, ItemUsage)                                                                  \
    X(core, PortUsage, port_usage, OccurrenceUsage)                                                                    \
    X(core, ActionUsage, action_usage, OccurrenceUsage)                                                                \
    X(core, ConstraintUsage, constraint_usage, OccurrenceUsage)                                                        \
    X(core, AssertConstraintUsage, assert_constraint_usage, ConstraintUsage)                                           \
    X(core, RequirementUsage, requirement_usage, ConstraintUsage)                                                      \
    X(core, ConnectorAsUsage, connector_as_usage, Usage)                                                               \
    X(core, ConnectionUsage, connection_usage, ConnectorAsUsage)                                                       \
    X(core, AllocationUsage, allocation_usage, ConnectionUsage)                                                        \
    X(core, Expression, expression, Feature)                                                                           \
    X(core, LiteralBoolean, literal_boolean, Expression)                                                               \
    X(core, LiteralInteger, literal_integer, Expression)                                                               \
    X(core, LiteralRational, literal_rational, Expression)                                                             \
    X(core, LiteralString, literal_string, Expression)                                                                 \
    X(core, FeatureReferenceExpression, feature_reference_expression, Expression)                                      \
    X(core, InvocationExpression, invocation_expression, Expression)                                                   \
    X(core, OperatorExpression, operator_expression, InvocationExpression)                                             \
    X(core, Relationship, relationship, Element)                                                                       \
    X(core, Specialization, specialization, Relationship)                                                              \
    X(core, FeatureTyping, feature_typing, Specialization)                                                             \
    X(core, Redefinition, redefinition, Specialization)                                                                \
    X(core, ReferenceSubsetting, reference_subsetting, Specialization)                                                 \
    X(core, OwningMembership, owning_membership, Relationship)                                                         \
    X(core, FeatureMembership, feature_membership, OwningMembership)                                                   \
    X(core, EndFeatureMembership, end_feature_membership, FeatureMembership)                                           \
    X(core, RequirementConstraintMembership, requirement_constraint_membership, FeatureMembership)                     \
    X(core, ElementFilterMembership, element_filter_membership, OwningMembership)                                      \
    X(core, FeatureValue, feature_value, OwningMembership)                                                             \
    X(core, Documentation, documentation, Element)                                                                     \
    X(core, TextualRepresentation, textual_representation, Element)                                                    \
    X(core, ArgumentsAccessor, arguments_accessor, Root)                                                               \
    X(core, CompilationReport, compilation_report, Root)                                                               \
    X(core, Compiler, compiler, Root)                                                                                  \
    X(core, ConnectorAsUsageEnds, connector_as_usage_ends, Root)                                                       \
    X(core, ContainerView, container_view, Root)                                                                       \
    X(core, CstNode, cst_node, Root)                                                                                   \
    X(core, Diagnostic, diagnostic, Root)                                                                              \
    X(core, Document, document, Root)                                                                                  \
    X(core, DocumentSegment, document_segment, Root)                                                                   \
    X(core, Heritage, heritage, Root)                                                                                  \
    X(core, LazyIterator, lazy_iterator, Root)                                                                         \
    X(core, LazyImportsIterator, lazy_imports_iterator, Root)                                                          \
    X(core, NamespaceBody, namespace_body, Root)                                                                       \
    X(core, NamespacePrefixes, namespace_prefixes, Root)                                                               \
    X(core, Path, path, Root)                                                                                          \
    X(core, PositionUtf8, position_utf8, Root)                                                                         \
    X(core, QualifiedName, qualified_name, Root)                                                                       \
    X(core, RangeUtf8, range_utf8, Root)                                                                               \
    X(core, Stdlib, stdlib, Root)                                                                                      \
    X(core, Url, url, Root)                                                                                            \
    X(loading, Model, model, Root)                                                                                     \
    X(diagnostics, Diagnostics, diagnostics, Root)                                                                     \
    X(diagnostics, DiagnosticMessage, diagnostic_message, Root)
