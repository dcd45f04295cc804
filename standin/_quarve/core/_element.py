"""The root of the element hierarchy: elements and aliases."""

import uuid

from ._collections import LazyIterator
from ._enums import DocumentTier
from ._names import Path, QualifiedName
from ._structure import TrackedList

_next_id = 0


def _new_element_id():
    global _next_id
    _next_id += 1
    return uuid.UUID(int=_next_id)


class AstNode:
    """Anything that has a place in a document's syntax."""

    cst_node = None


class Element(AstNode):
    # Told apart without importing the subclass, which is defined above this module.
    _is_documentation = False

    def __init__(self, name=None, short_name=None):
        self.element_id = _new_element_id()
        self.declared_name = name
        self.declared_short_name = short_name
        self.owner = None
        self.owning_membership = None
        self.cst_node = None
        self._document = None
        self._comments = TrackedList()

    def __repr__(self):
        return f"<{type(self).__name__} {self.declared_name or self.element_id}>"

    @property
    def name(self):
        return self.declared_name

    @property
    def short_name(self):
        return self.declared_short_name

    @property
    def document(self):
        element = self
        while element.owner is not None:
            element = element.owner
        return element._document

    @property
    def is_library_element(self):
        document = self.document
        return document is not None and document.document_tier is DocumentTier.StandardLibrary

    @property
    def qualified_name(self):
        segments = []
        element = self
        while element is not None:
            name = element.name
            if name is None:
                return None
            segments.append(name)
            element = element.owner
        return QualifiedName(reversed(segments))

    @property
    def path(self):
        segments = []
        element = self
        while element.owner is not None:
            segments.append(element.name or f"#{element.owner.children.index_of(element)}")
            element = element.owner
        segments.append(element.name or "#root")
        return Path(reversed(segments))

    @property
    def owned_elements(self):
        return LazyIterator(self._owned_elements)

    def _owned_elements(self):
        return list(self._comments)

    @property
    def documentation(self):
        return LazyIterator(lambda: [c for c in self._comments if c._is_documentation])

    def try_cast(self, cls):
        if not isinstance(cls, type):
            raise TypeError(f"try_cast expects a class, not {type(cls).__name__}")
        return self if isinstance(self, cls) else None

    def isinstance(self, cls):
        if not isinstance(cls, type):
            raise TypeError(f"isinstance expects a class, not {type(cls).__name__}")
        return isinstance(self, cls)


class Alias(Element):
    """`alias N for X;`: another name for `target` in the alias's namespace."""

    def __init__(self, name=None, short_name=None):
        super().__init__(name, short_name)
        self.target = None
