"""The root of the element hierarchy: elements, namespaces and their member lists."""

import uuid

from ._collections import ContainerView, LazyIterator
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
        from ._annotations import Documentation

        return LazyIterator(lambda: [c for c in self._comments if isinstance(c, Documentation)])

    def try_cast(self, cls):
        if not isinstance(cls, type):
            raise TypeError(f"try_cast expects a class, not {type(cls).__name__}")
        return self if isinstance(self, cls) else None

    def isinstance(self, cls):
        if not isinstance(cls, type):
            raise TypeError(f"isinstance expects a class, not {type(cls).__name__}")
        return isinstance(self, cls)


class _MemberList:
    """An ordered list of owned members, each with the membership that owns it."""

    def __init__(self, owner):
        self._owner = owner
        self._members = TrackedList()
        self._memberships = []

    @property
    def elements(self):
        return ContainerView(self._members)

    @property
    def memberships(self):
        return ContainerView(self._memberships)

    def index_of(self, element):
        for index, member in enumerate(self._members):
            if member is element:
                return index
        return -1

    def add(self, membership, element):
        from ._relationships import OwningMembership

        if not isinstance(membership, OwningMembership):
            raise TypeError("a member needs an OwningMembership")
        membership.owner = self._owner
        membership._targets.append(element)
        element.owner = self._owner
        element.owning_membership = membership
        self._members.append(element)
        self._memberships.append(membership)
        return membership, element

    def append(self, membership_class, element_class):
        """Creates a new member of `element_class` owned through `membership_class`."""
        from ._relationships import OwningMembership

        if not (isinstance(membership_class, type) and issubclass(membership_class, OwningMembership)):
            raise TypeError("append expects an OwningMembership class first")
        if not (isinstance(element_class, type) and issubclass(element_class, Element)):
            raise TypeError("append expects an Element class second")
        return self.add(membership_class(), element_class())

    def remove_element(self, element):
        index = self.index_of(element)
        if index < 0:
            return False
        del self._members[index]
        del self._memberships[index]
        element.owner = None
        element.owning_membership = None
        return True


class NamespaceBody(_MemberList):
    pass


class NamespacePrefixes(_MemberList):
    """The metadata usages written before a declaration (`#derive part x;`)."""


class Namespace(Element):
    def __init__(self, name=None, short_name=None):
        super().__init__(name, short_name)
        self.children = NamespaceBody(self)
        self.prefixes = NamespacePrefixes(self)

    def _owned_elements(self):
        return list(self.prefixes._members) + list(self.children._members) + list(self._comments)

    def get_member(self, name):
        if not isinstance(name, str):
            raise TypeError("member names are str")
        for member in self.children._members:
            if name in (member.name, member.short_name):
                return member
        return None


class Package(Namespace):
    pass


class Alias(Element):
    """`alias N for X;`: another name for `target` in the alias's namespace."""

    def __init__(self, name=None, short_name=None):
        super().__init__(name, short_name)
        self.target = None
