"""The analysis pipeline of the stand-in: parse, resolve and validate documents.

The stand-in re-reads every document of a schedule (scheduled and invalidated) and resolves
them together against the standard library; only the scheduled ones report parser diagnostics,
as a real incremental pipeline would parse only those.
"""

from ._collections import ContainerView
from ._diagnostic_format import SourceDiagnostic
from ._enums import BuildState, DiagnosticSeverity, ValidationTiming
from ._namespace import Namespace

# Reads a schedule's documents into their elements and resolves them. The reader builds on these
# classes, so the package sets it once both are loaded.
read_documents = None


class StaticIndex:
    """The exported top-level names of each indexed document."""

    def __init__(self, entries=None):
        self._entries = dict(entries or {})

    def clone(self):
        return StaticIndex(self._entries)

    def insert(self, document):
        self._entries[id(document)] = [r.declared_name for r in document.roots if r.declared_name]

    def erase(self, document):
        self._entries.pop(id(document), None)

    def exported_names(self, document):
        return list(self._entries.get(id(document), ()))


class PipelineOptions:
    def __init__(self, static_index=None, lib=None):
        self.static_index = static_index
        self.lib = lib


class ScheduleOptions:
    def __init__(self, validation_timing=ValidationTiming.Manual, attach_comments=False):
        self.validation_timing = validation_timing
        self.attach_comments = attach_comments


class DocumentResults:
    def __init__(self, parser=(), sema=(), validation=()):
        self.parser = list(parser)
        self.sema = list(sema)
        self.validation = list(validation)

    @property
    def empty(self):
        return not (self.parser or self.sema or self.validation)


class ExecutionResult:
    """True when the run succeeded; `rethrow_exception()` raises a failed run's exception."""

    def __init__(self, documents=(), diagnostics=(), exception=None):
        self.documents = ContainerView(list(documents))
        self.diagnostics = ContainerView(list(diagnostics))
        self._exception = exception

    def __bool__(self):
        return self._exception is None

    def rethrow_exception(self):
        if self._exception is not None:
            raise self._exception


class Schedule:
    def __init__(self, pipeline, documents, invalidated, options):
        self.pipeline = pipeline
        self.documents = documents
        self.invalidated = invalidated
        self.options = options


class Pipeline:
    def __init__(self, options):
        self._index = options.static_index
        self._lib = options.lib

    def schedule(self, documents, options, invalidated=()):
        documents, invalidated = list(documents), list(invalidated)
        if any(d is i for d in documents for i in invalidated):
            raise ValueError("a document cannot be both scheduled and invalidated")
        return Schedule(self, documents, invalidated, options)

    def execute(self, schedule):
        every = schedule.documents + schedule.invalidated
        library = list(self._lib.documents) if self._lib is not None else []
        outcomes = read_documents(every, library)
        results = []
        for position, (mutex, outcome) in enumerate(zip(every, outcomes)):
            with mutex.write() as document:
                document.build_state = BuildState.Validated
                if self._index is not None:
                    self._index.insert(document)
                validation = _duplicate_name_warnings(document)
            parser = outcome.parser if position < len(schedule.documents) else []
            results.append(DocumentResults(parser, outcome.sema, validation))
        return ExecutionResult(every, results)


def make_pipeline(options):
    return Pipeline(options)


class Executor:
    def run(self, schedule):
        try:
            return schedule.pipeline.execute(schedule)
        except Exception as error:  # the result carries it; `rethrow_exception` raises it
            return ExecutionResult(exception=error)


def _duplicate_name_warnings(document):
    """A warning for each member whose name another member of its namespace already has."""
    warnings = []
    pending = [root for root in document.roots if isinstance(root, Namespace)]
    while pending:
        namespace = pending.pop()
        seen = set()
        for member in namespace.children._members:
            name = member.declared_name
            if name is not None and name in seen:
                start = member.cst_node.start_point if member.cst_node is not None else None
                warnings.append(SourceDiagnostic(DiagnosticSeverity.Warning, f"duplicate member name `{name}`",
                                                 "duplicate-name", start.line if start else 0,
                                                 start.character if start else 0))
            seen.add(name)
            if isinstance(member, Namespace):
                pending.append(member)
    return warnings
