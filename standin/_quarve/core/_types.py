"""Types, features, their heritage, and the definitions and usages built on them."""

from ._collections import ContainerView, LazyIterator
from ._element import Element
from ._enums import NameID
from ._namespace import Namespace
from ._relationships import FeatureMembership, FeatureTyping, Redefinition, ReferenceSubsetting, Specialization


class Heritage:
    """The specialisations of a type, paired by position with the general elements."""

    def __init__(self, owner):
        self._owner = owner
        self._relationships = []
        self._elements = []

    @property
    def relationships(self):
        return ContainerView(self._relationships)

    @property
    def elements(self):
        return ContainerView(self._elements)

    def add(self, relationship, target):
        relationship.owner = self._owner
        relationship._targets.append(target)
        self._relationships.append(relationship)
        self._elements.append(target)
        return relationship, target

    def append(self, cls, target, name_id):
        _require_specialization(cls)
        if not isinstance(target, Element):
            raise TypeError("the target of a specialization is an Element")
        if not isinstance(name_id, NameID):
            raise TypeError("append expects a NameID member")
        return self.add(cls(), target)

    def append_chain(self, cls, features):
        _require_specialization(cls)
        chain = list(features)
        if len(chain) < 2 or not all(isinstance(f, Feature) for f in chain):
            raise ValueError("a feature chain needs two or more features")
        chained = Feature()
        chained.chaining_features = chain
        return self.add(cls(), chained)


def _require_specialization(cls):
    if not (isinstance(cls, type) and issubclass(cls, Specialization)):
        raise TypeError("heritage relationships are Specialization classes")


class Type(Namespace):
    def __init__(self, name=None, short_name=None, is_abstract=False):
        super().__init__(name, short_name)
        self.heritage = Heritage(self)
        self.is_abstract = is_abstract
        self.declared_multiplicity = None

    @property
    def owned_features(self):
        return LazyIterator(lambda: [m for m in self.children._members if isinstance(m, Feature)])

    @property
    def inherited_features(self):
        return LazyIterator(self._inherited_features)

    @property
    def features(self):
        return LazyIterator(lambda: self.owned_features.collect() + self._inherited_features())

    def _inherited_features(self):
        owned = self.owned_features.collect()
        redefined = {id(g) for f in owned for g in f._redefined()}
        result, seen, taken = [], {id(self)}, set()
        for general in self._general_types(seen):
            for feature in general.owned_features.collect():
                if id(feature) not in redefined and id(feature) not in taken:
                    taken.add(id(feature))
                    result.append(feature)
        return result

    def _general_types(self, seen):
        for general in self.heritage._elements:
            if isinstance(general, Type) and id(general) not in seen:
                seen.add(id(general))
                yield general
                yield from general._general_types(seen)

    def specializes(self, other):
        return self is other or any(g is other for g in self._general_types({id(self)}))


class Feature(Type):
    def __init__(self, name=None, short_name=None, is_abstract=False):
        super().__init__(name, short_name, is_abstract)
        self.is_end = False
        self.direction = None
        self.chaining_features = []
        self.feature_value = None

    @property
    def feature_value_expression(self):
        return None if self.feature_value is None else self.feature_value.value

    @property
    def owning_type(self):
        return self.owner if isinstance(self.owner, Type) else None

    @property
    def owning_feature_membership(self):
        membership = self.owning_membership
        return membership if isinstance(membership, FeatureMembership) else None

    @property
    def feature_target(self):
        return self.chaining_features[-1] if self.chaining_features else self

    def _redefined(self):
        return [t for r, t in zip(self.heritage._relationships, self.heritage._elements) if isinstance(r, Redefinition)]

    def _typings(self):
        return [t for r, t in zip(self.heritage._relationships, self.heritage._elements) if isinstance(r, FeatureTyping)]

    def _referenced(self):
        return [t for r, t in zip(self.heritage._relationships, self.heritage._elements)
                if isinstance(r, ReferenceSubsetting)]


class MultiplicityRange(Feature):
    def __init__(self, lower=1, upper=1):
        super().__init__()
        self.has_cached_bounds = True
        self.cached_lower_bound = lower
        # Exclusive upper bound; None stands for `*`.
        self.cached_upper_bound = None if upper is None else upper + 1


class Definition(Type):
    @property
    def usages(self):
        return LazyIterator(lambda: [m for m in self.children._members if isinstance(m, Usage)])


class Usage(Feature):
    def __init__(self, name=None, short_name=None, is_abstract=False, is_reference=False):
        super().__init__(name, short_name, is_abstract)
        self.is_reference = is_reference

    @property
    def definitions(self):
        return LazyIterator(lambda: [t for t in self._typings() if isinstance(t, Definition)])

    @property
    def usages(self):
        return LazyIterator(lambda: [m for m in self.children._members if isinstance(m, Usage)])
