"""Namespaces: elements that own members, each through the membership that owns it."""

from ._collections import ContainerView
from ._element import Element
from ._relationships import OwningMembership
from ._structure import TrackedList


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
