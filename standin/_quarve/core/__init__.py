"""The model classes of the stand-in: elements, collections, enumerations, evaluation."""

from ._annotations import Documentation, TextualRepresentation
from ._collections import ContainerView, LazyImportsIterator, LazyIterator
from ._document import Document, Stdlib
from ._element import AstNode, Element, Namespace, NamespaceBody, NamespacePrefixes, Package
from ._enums import DiagnosticSeverity, DocumentTier, FeatureDirectionKind, NameID, Operator, RequirementConstraintKind
from ._evaluation import CompilationReport, Compiler, Diagnostic
from ._expressions import (
    ArgumentsAccessor,
    Expression,
    FeatureReferenceExpression,
    InvocationExpression,
    LiteralBoolean,
    LiteralInteger,
    LiteralRational,
    LiteralString,
    OperatorExpression,
)
from ._names import Path, QualifiedName, Url
from ._relationships import (
    ElementFilterMembership,
    EndFeatureMembership,
    FeatureMembership,
    FeatureTyping,
    FeatureValue,
    OwningMembership,
    Redefinition,
    ReferenceSubsetting,
    Relationship,
    RequirementConstraintMembership,
    Specialization,
)
from ._syntax import CstNode, DocumentSegment, PositionUtf8, RangeUtf8
from ._types import Definition, Feature, Heritage, MultiplicityRange, Type, Usage
from ._usages import (
    ActionUsage,
    AllocationUsage,
    AssertConstraintUsage,
    AttributeUsage,
    ConnectionUsage,
    ConnectorAsUsage,
    ConnectorAsUsageEnds,
    ConstraintUsage,
    EnumerationDefinition,
    EnumerationUsage,
    ItemUsage,
    MetadataDefinition,
    Metaclass,
    MetadataUsage,
    OccurrenceUsage,
    PartDefinition,
    PartUsage,
    PortUsage,
    RequirementDefinition,
    RequirementUsage,
    ViewDefinition,
    ViewUsage,
)

# The element classes by name, for the type tests with a metaclass.
_element_classes = {
    name: value for name, value in globals().items() if isinstance(value, type) and issubclass(value, Element)
}

# Every class reports itself as a member of this module, as the real package does.
for _value in list(globals().values()):
    if isinstance(_value, type) and _value.__module__.startswith(__name__ + "."):
        _value.__module__ = __name__
del _value
