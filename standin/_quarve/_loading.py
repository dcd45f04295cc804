"""The loaded model and the document kinds its node query can be limited to."""

import enum

from .core import DocumentTier, Element, Stdlib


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
    def __init__(self, documents, lib=None):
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
                for root in document.roots:
                    yield from _matching(root, cls, include_subtypes)


def _matching(element, cls, include_subtypes):
    if type(element) is cls or (include_subtypes and isinstance(element, cls)):
        yield element
    for member in element.owned_elements:
        yield from _matching(member, cls, include_subtypes)
