"""The kinds of definitions and usages that views and matrices work with."""

from ._collections import LazyImportsIterator, LazyIterator
from ._relationships import ElementFilterMembership, EndFeatureMembership
from ._types import Definition, Feature, Usage

# The element classes by name, for the type tests with a metaclass; the package fills it once
# every class is defined.
element_classes_by_name = {}


class PartDefinition(Definition):
    pass


class ViewDefinition(PartDefinition):
    pass


class RequirementDefinition(Definition):
    def __init__(self, name=None, short_name=None, is_abstract=False):
        super().__init__(name, short_name, is_abstract)
        self.subject_parameter = None


class MetadataDefinition(Definition):
    pass


class Metaclass(Definition):
    """One of the model's own element classes, named as the class of this package it stands for
    (`SysML::ConnectionUsage`): the type tests with a metaclass test an element's class."""

    @property
    def element_class(self):
        return element_classes_by_name.get(self.name)


class EnumerationDefinition(Definition):
    @property
    def enumerated_values(self):
        return LazyIterator(lambda: [m for m in self.children._members if isinstance(m, EnumerationUsage)])


class AttributeUsage(Usage):
    pass


class EnumerationUsage(AttributeUsage):
    pass


class OccurrenceUsage(Usage):
    pass


class ItemUsage(OccurrenceUsage):
    pass


class PartUsage(ItemUsage):
    pass


class PortUsage(OccurrenceUsage):
    pass


class ActionUsage(OccurrenceUsage):
    pass


class ConstraintUsage(OccurrenceUsage):
    pass


class AssertConstraintUsage(ConstraintUsage):
    pass


class RequirementUsage(ConstraintUsage):
    def __init__(self, name=None, short_name=None, is_abstract=False, is_reference=False):
        super().__init__(name, short_name, is_abstract, is_reference)
        self.subject_parameter = None


class MetadataUsage(ItemUsage):
    @property
    def metadata_definition(self):
        for target in self._typings():
            if isinstance(target, MetadataDefinition):
                return target
        return None


class ConnectorAsUsageEnds:
    """The declared ends of a connector, in order."""

    def __init__(self, connector):
        self._connector = connector

    def __iter__(self):
        return iter(self._ends())

    def __len__(self):
        return len(self._ends())

    def _ends(self):
        return [m for m in self._connector.children._members if isinstance(m, Feature) and m.is_end]

    def append(self):
        membership, end = self._connector.children.add(EndFeatureMembership(), Feature())
        end.is_end = True
        return membership, end


class ConnectorAsUsage(Usage):
    @property
    def declared_ends(self):
        return ConnectorAsUsageEnds(self)

    def _related_features(self):
        return [(end._referenced() or [end])[0] for end in self.declared_ends]

    @property
    def source_feature(self):
        """The feature the first end refers to; None without ends."""
        related = self._related_features()
        return related[0] if related else None

    @property
    def target_features(self):
        """The features the ends after the first refer to."""
        return LazyIterator(lambda: self._related_features()[1:])


class ConnectionUsage(ConnectorAsUsage):
    pass


class AllocationUsage(ConnectionUsage):
    pass


class ViewUsage(PartUsage):
    def __init__(self, name=None, short_name=None, is_abstract=False, is_reference=False):
        super().__init__(name, short_name, is_abstract, is_reference)
        self._exposes = []

    def expose(self, target, members=False, recursive=False):
        self._exposes.append((target, members, recursive))

    @property
    def view_conditions(self):
        """The memberships of the view's `filter` clauses; each holds its `condition`."""
        return LazyIterator(lambda: [m for m in self.children._memberships if isinstance(m, ElementFilterMembership)])

    @property
    def exposed_elements(self):
        return LazyImportsIterator(self._exposed)

    def _exposed(self):
        # Identity set: a linear scan per element made views of many members quadratic.
        result, seen = [], set()
        for target, members, recursive in self._exposes:
            reached = _members_of(target, recursive) if members or recursive else [target]
            for e in reached:
                if id(e) not in seen:
                    seen.add(id(e))
                    result.append(e)
        return result


def _members_of(namespace, recursive):
    found = []
    for member in getattr(getattr(namespace, "children", None), "_members", []):
        found.append(member)
        if recursive:
            found.extend(_members_of(member, True))
    return found


# Further kinds that the `.sysml` reader declares; the engine sees them through their bases.


class AttributeDefinition(Definition):
    pass


class ItemDefinition(Definition):
    pass


class PortDefinition(Definition):
    pass


class ActionDefinition(Definition):
    pass


class ConstraintDefinition(Definition):
    pass


class CalculationDefinition(ActionDefinition):
    pass


class ConnectionDefinition(PartDefinition):
    pass


class InterfaceDefinition(ConnectionDefinition):
    pass


class FlowDefinition(ActionDefinition):
    pass


class AllocationDefinition(ConnectionDefinition):
    pass


class CalculationUsage(ActionUsage):
    pass


class InterfaceUsage(ConnectionUsage):
    pass


class FlowUsage(ConnectorAsUsage):
    pass


class SatisfyRequirementUsage(RequirementUsage):
    """`satisfy R by x;`: the requirement satisfied and the feature that satisfies it."""

    def __init__(self, name=None, short_name=None, is_abstract=False, is_reference=False):
        super().__init__(name, short_name, is_abstract, is_reference)
        self.satisfied_requirement = None
        self.satisfying_feature = None
