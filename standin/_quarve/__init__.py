"""Stand-in for the modelling package `_quarve`, for tests and the demo only.

It offers the names, classes and behaviours that the native extension relies on. It does
not implement SysML v2: models are put together with `_quarve.builder`, or read from `.sysml`
text of a small documented subset (`_quarve.sysml_reader`).
"""

from . import _diagnostics, _loading, core, document_reading
from ._diagnostics import DiagnosticMessage, Diagnostics
from ._environment import Environment, collect_files_recursively, get_default_executor
from ._loading import DocumentKind, Model

# The classes that callers create model elements of through `append`.
from .core import (
    AllocationUsage,
    ConnectionUsage,
    FeatureMembership,
    OwningMembership,
    RequirementDefinition,
    RequirementUsage,
)

# The pipeline reads with the document reader, which is built on `core`.
core._pipeline.read_documents = document_reading.read_into_documents
