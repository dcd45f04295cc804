"""Name indexes of the namespaces that a resolution looks into, each built on its first use.

Scanning a namespace's members for every name made a document with many names that resolve to
nothing take time with the square of their number. Members do not change while names are
resolved, so each namespace is indexed once per resolution; only the redefinitions, which the
resolution itself adds, are kept current as they are applied.
"""

import collections

from . import core


def _names_of(element):
    return [n for n in (element.declared_name, element.declared_short_name) if n is not None]


def _members(namespace):
    return getattr(getattr(namespace, "children", None), "_members", ())


class NameIndexes:
    def __init__(self):
        # Each entry keeps its namespace alive, so that an id is never reused for another one.
        self._members = {}  # id(namespace) -> (namespace, {name: first member})
        self._features = {}  # id(type) -> (type, {name: [owned features, in member order]})
        self._nested = {}  # id(namespace) -> (namespace, {name: first member, breadth first})
        self._redefined = {}  # id(type) -> (type, ids of the features its owned features redefine)

    def member(self, namespace, name):
        """The first member of `namespace` with `name` as its name or short name, or None."""
        return self._entry(self._members, namespace, self._index_members).get(name)

    def nested_member(self, namespace, name):
        """The first element owned, directly or not, by `namespace` with `name`, breadth first."""
        return self._entry(self._nested, namespace, self._index_nested).get(name)

    def owned_feature(self, type_, name):
        """The first feature that `type_` owns with `name`, or None."""
        features = self._entry(self._features, type_, self._index_features).get(name)
        return features[0] if features else None

    def inherited_feature(self, type_, name):
        """The first feature with `name` that `type_` inherits: its general types in heritage
        order, each one's owned features in member order, less those its own features redefine."""
        redefined = None
        for general in type_._general_types({id(type_)}):
            for feature in self._entry(self._features, general, self._index_features).get(name, ()):
                if redefined is None:
                    redefined = self._entry(self._redefined, type_, self._index_redefined)
                if id(feature) not in redefined:
                    return feature
        return None

    def note_redefinition(self, feature, target):
        """`feature` now redefines `target`: its owner no longer inherits `target`."""
        entry = self._redefined.get(id(feature.owner))
        if entry is not None and entry[0] is feature.owner:
            entry[1].add(id(target))

    @staticmethod
    def _entry(table, namespace, build):
        entry = table.get(id(namespace))
        if entry is None or entry[0] is not namespace:
            entry = table[id(namespace)] = (namespace, build(namespace))
        return entry[1]

    @staticmethod
    def _index_members(namespace):
        index = {}
        for member in _members(namespace):
            for name in _names_of(member):
                index.setdefault(name, member)
        return index

    @staticmethod
    def _index_features(type_):
        index = {}
        for member in _members(type_):
            if isinstance(member, core.Feature):
                for name in dict.fromkeys(_names_of(member)):
                    index.setdefault(name, []).append(member)
        return index

    @staticmethod
    def _index_nested(namespace):
        index, seen = {}, set()
        pending = collections.deque(_members(namespace))
        while pending:
            member = pending.popleft()
            if id(member) in seen:
                continue
            seen.add(id(member))
            for name in _names_of(member):
                index.setdefault(name, member)
            pending.extend(_members(member))
        return index

    @staticmethod
    def _index_redefined(type_):
        return {id(g) for member in _members(type_) if isinstance(member, core.Feature) for g in member._redefined()}
