"""The model classes of the stand-in: elements, collections, enumerations, evaluation."""

from ._annotations import Documentation, TextualRepresentation
from ._collections import ContainerView, LazyImportsIterator, LazyIterator
from ._diagnostic_format import DiagnosticContext, DiagnosticFormatOptions, SourceDiagnostic, format_diagnostics
from ._document import Document, DocumentOptions, Stdlib
from ._element import Alias, AstNode, Element
from ._namespace import Namespace, NamespaceBody, NamespacePrefixes, Package
from ._enums import (
    BuildState,
    DiagnosticSeverity,
    DocumentTier,
    FeatureDirectionKind,
    NameID,
    Operator,
    RequirementConstraintKind,
    TreeDrawing,
    ValidationTiming,
)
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
from ._pipeline import (
    DocumentResults,
    ExecutionResult,
    Executor,
    Pipeline,
    PipelineOptions,
    Schedule,
    ScheduleOptions,
    StaticIndex,
    make_pipeline,
)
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
from ._text_documents import (
    SharedMutex,
    TextDocument,
    TextDocumentEditUtf8,
    TextDocuments,
    decode_path,
    make_file_url,
)
from ._syntax import CstNode, DocumentSegment, PositionUtf8, RangeUtf8
from ._types import Definition, Feature, Heritage, MultiplicityRange, Type, Usage
from ._usages import (
    ActionDefinition,
    ActionUsage,
    AllocationDefinition,
    AllocationUsage,
    AssertConstraintUsage,
    AttributeDefinition,
    AttributeUsage,
    CalculationDefinition,
    CalculationUsage,
    ConnectionDefinition,
    ConnectionUsage,
    ConnectorAsUsage,
    ConnectorAsUsageEnds,
    ConstraintDefinition,
    ConstraintUsage,
    EnumerationDefinition,
    EnumerationUsage,
    FlowDefinition,
    FlowUsage,
    InterfaceDefinition,
    InterfaceUsage,
    ItemDefinition,
    ItemUsage,
    MetadataDefinition,
    Metaclass,
    MetadataUsage,
    OccurrenceUsage,
    PartDefinition,
    PartUsage,
    PortDefinition,
    PortUsage,
    RequirementDefinition,
    RequirementUsage,
    SatisfyRequirementUsage,
    ViewDefinition,
    ViewUsage,
)

from . import _usages

_usages.element_classes_by_name.update(
    {name: value for name, value in globals().items() if isinstance(value, type) and issubclass(value, Element)}
)

# Every class reports itself as a member of this module, as the real package does.
for _value in list(globals().values()):
    if isinstance(_value, type) and _value.__module__.startswith(__name__ + "."):
        _value.__module__ = __name__
del _value
