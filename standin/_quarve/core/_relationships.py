"""Relationships: specialisations of types and the memberships that own members."""

from ._collections import ContainerView
from ._element import Element
from ._enums import RequirementConstraintKind


class Relationship(Element):
    def __init__(self, targets=(), is_implied=False):
        super().__init__()
        self._targets = list(targets)
        self.is_implied = is_implied

    @property
    def targets(self):
        return ContainerView(self._targets)


class Specialization(Relationship):
    pass


class FeatureTyping(Specialization):
    pass


class Redefinition(Specialization):
    pass


class ReferenceSubsetting(Specialization):
    pass


class OwningMembership(Relationship):
    pass


class FeatureMembership(OwningMembership):
    pass


class EndFeatureMembership(FeatureMembership):
    pass


class RequirementConstraintMembership(FeatureMembership):
    def __init__(self, kind=RequirementConstraintKind.Requirement):
        super().__init__()
        self.kind = kind


class ElementFilterMembership(OwningMembership):
    """Owns the condition of a `filter` clause."""

    @property
    def condition(self):
        return self._targets[0] if self._targets else None


class FeatureValue(OwningMembership):
    """Owns the value expression of a feature (`= expr`, or `default = expr`)."""

    def __init__(self, is_default=False):
        super().__init__()
        self.is_default = is_default

    @property
    def value(self):
        return self._targets[0] if self._targets else None
