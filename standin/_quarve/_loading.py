"""The loaded model and the document kinds its node query can be limited to."""

import enum
import weakref

from .core import DocumentTier, Element, SharedMutex, Stdlib
from .core._structure import structure_generation


class DocumentKind(enum.Enum):
    MODEL = 0
    ENVIRONMENT = 1
    ALL = 2
    USER = 3
    STDLIB = 4


_TIERS = {
    DocumentKind.MODEL: {DocumentTier.Project, DocumentTier.External},
    DocumentKind.ENVIRONMENT: {DocumentTier.StandardLibrary, DocumentTier.External},
    DocumentKind.ALL: set(DocumentTier),
    DocumentKind.USER: {DocumentTier.Project},
    DocumentKind.STDLIB: {DocumentTier.StandardLibrary},
}


class Model:
    """`Model(documents, lib=None)`, or as a pipeline run gives it:
    `Model(execution_result, environment=, documents=, lib=, index=)`, where `documents` are the
    workspace's locked documents; the library's documents follow them."""

    def __init__(self, *arguments, lib=None, environment=None, index=None, documents=None):
        if len(arguments) == 2 and lib is None:
            arguments, lib = arguments[:1], arguments[1]
        if len(arguments) != 1:
            raise TypeError("Model takes the documents, or an execution result and `documents=`")
        if documents is None:
            documents = arguments[0]
        else:
            self.execution_result = arguments[0]
            self.environment = environment
            self.index = index
            documents = [_unlocked(d) for d in documents] + (list(lib.documents) if lib is not None else [])
        self.documents = list(documents)
        self.lib = lib if lib is not None else Stdlib()

    def nodes(self, cls, include_subtypes=False, considered_document_kinds=DocumentKind.ALL):
        """Yields the elements of class `cls` (or its subclasses), documents in order, depth first."""
        if not (isinstance(cls, type) and issubclass(cls, Element)):
            raise TypeError("nodes expects an Element class")
        kinds = considered_document_kinds
        kinds = [kinds] if isinstance(kinds, DocumentKind) else list(kinds)
        if not all(isinstance(k, DocumentKind) for k in kinds):
            raise TypeError("considered_document_kinds takes DocumentKind members")
        tiers = set().union(*(_TIERS[k] for k in kinds))
        for document in self.documents:
            if document.document_tier in tiers:
                yield from _document_nodes(document, cls, include_subtypes)


def _unlocked(document):
    if isinstance(document, SharedMutex):
        with document.read() as value:
            return value
    return document


class _DocumentNodes:
    """The elements of one document in walk order, and what each node query selected of them,
    kept until an ownership list anywhere changes: queries repeat over large, unchanged models."""

    def __init__(self, document):
        self.generation = structure_generation()
        self.elements = _walk(document.roots)
        self.selections = {}


_node_indexes = weakref.WeakKeyDictionary()


def _document_nodes(document, cls, include_subtypes):
    index = _node_indexes.get(document)
    if index is None or index.generation != structure_generation():
        index = _node_indexes[document] = _DocumentNodes(document)
    key = (cls, include_subtypes)
    selection = index.selections.get(key)
    if selection is None:
        if include_subtypes:
            selection = tuple(e for e in index.elements if isinstance(e, cls))
        else:
            selection = tuple(e for e in index.elements if type(e) is cls)
        index.selections[key] = selection
    return selection


def _walk(roots):
    """Every element under `roots`, depth first, each before the elements it owns."""
    found, pending = [], list(reversed(roots))
    while pending:
        element = pending.pop()
        found.append(element)
        pending.extend(reversed(element._owned_elements()))
    return found
