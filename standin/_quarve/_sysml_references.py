"""Resolves the names that parsed `.sysml` documents refer to, across all documents.

A simple name is looked up in the enclosing namespaces from the inside out (own members, then
inherited features, then imports), then among the top-level elements of every document and the
imports of the reference's own document. Each name that finds nothing is an error diagnostic.
"""

from . import core
from ._sysml_name_index import NameIndexes

_UNRESOLVED = object()

# How many lookups may be in progress inside each other (through imports and inherited members).
MAX_LOOKUP_DEPTH = 64


class Reference:
    """A name written in a document: what it is for (`kind`), the element it belongs to, the
    name's segments (for `end`, a chain of qualified names), where it was written and extras."""

    def __init__(self, kind, element, names, line, character, **extra):
        self.kind = kind
        self.element = element
        self.names = names
        self.line = line
        self.character = character
        self.extra = extra


class ResolutionProblem:
    def __init__(self, reference, severity, message):
        self.line = reference.line
        self.character = reference.character
        self.severity = severity
        self.message = message


# Kinds resolved first: the heritage that inherited-feature lookups rely on.
_HERITAGE_KINDS = ("typing", "specialize")


def resolve_documents(parsed_documents, library_documents=()):
    """Resolves every reference of `parsed_documents` (each a `ParsedDocument`) against those
    documents and `library_documents`. Returns one list of `ResolutionProblem` per parsed document."""
    scope = _Scope([p.document for p in parsed_documents] + list(library_documents))
    for parsed in parsed_documents:
        for reference in parsed.references:
            if reference.kind in ("import", "alias"):
                scope.register(reference, parsed.document)
    problems = {id(p): [] for p in parsed_documents}
    # Heritage first, retried while it makes progress: a lookup through inherited features may
    # need a specialisation that a later document declares.
    pending = [(parsed, r) for parsed in parsed_documents for r in parsed.references if r.kind in _HERITAGE_KINDS]
    while pending:
        failed = [(parsed, r) for parsed, r in pending if scope.apply(r, parsed.document) is not None]
        if len(failed) == len(pending):
            break
        pending = failed
    for parsed, reference in pending:
        problems[id(parsed)].append(scope.apply(reference, parsed.document))
    for parsed in parsed_documents:
        for reference in parsed.references:
            if reference.kind not in _HERITAGE_KINDS:
                problem = scope.apply(reference, parsed.document)
                if problem is not None:
                    problems[id(parsed)].append(problem)
    return [problems[id(p)] for p in parsed_documents]


def _names_text(names):
    return "::".join(names)


class _Scope:
    def __init__(self, documents):
        self._roots = {}
        for document in documents:
            for root in document.roots:
                for name in (root.declared_name, root.declared_short_name):
                    if name is not None:
                        self._roots.setdefault(name, root)
        self._imports = {}  # id(namespace or document) -> [Reference]
        self._import_targets = {}  # id(Reference) -> element or _UNRESOLVED
        self._alias_references = {}  # id(Alias) -> Reference
        self._active = set()
        self._names = NameIndexes()

    # Registration and application.

    def register(self, reference, document):
        if reference.kind == "alias":
            self._alias_references[id(reference.element)] = reference
        if reference.kind == "import":
            holder = reference.element if reference.element is not None else document
            self._imports.setdefault(id(holder), []).append(reference)

    def apply(self, reference, document):
        if reference.kind == "import":
            return None if self._import_target(reference, document) is not None else self._unresolved(reference)
        if reference.kind == "end":
            return self._apply_end(reference, document)
        if reference.kind == "alias":
            return None if self._alias_target(reference.element, document) is not None else self._unresolved(reference)
        if reference.kind == "redefine":
            target = self._redefined(reference, document)
        else:
            target = self._resolve(reference.names, self._start_of(reference), document)
        if target is None:
            return self._unresolved(reference)
        problem = _APPLY[reference.kind](reference, target)
        if reference.kind == "redefine":
            self._names.note_redefinition(reference.element, target)
        return problem

    def _start_of(self, reference):
        scope = reference.extra.get("scope")
        if scope is not None:
            return scope
        element = reference.element
        if reference.kind in ("typing", "specialize", "satisfy_requirement", "satisfy_by"):
            # A declaration's own names are looked up from where it stands.
            return element.owner or _DocumentRoot(element)
        return element

    def _unresolved(self, reference):
        return ResolutionProblem(reference, core.DiagnosticSeverity.Error,
                                 f"cannot resolve `{_names_text(reference.names)}`")

    # Lookups.

    def _resolve(self, names, start, document):
        current = self._lookup(names[0], start, document)
        for name in names[1:]:
            if current is None:
                return None
            current = self._member(current, name, document)
        return current

    def _lookup(self, name, start, document):
        scope = start
        while isinstance(scope, core.Element):
            found = self._member(scope, name, document)
            if found is not None:
                return found
            scope = scope.owner
        found = self._roots.get(name)
        if found is not None:
            return found
        return self._through_imports(id(document), name, document)

    def _member(self, namespace, name, document):
        key = (id(namespace), name)
        # A cycle of imports, or a chain too long to follow, finds nothing.
        if key in self._active or len(self._active) >= MAX_LOOKUP_DEPTH:
            return None
        self._active.add(key)
        try:
            return self._member_uncached(namespace, name, document)
        finally:
            self._active.discard(key)

    def _member_uncached(self, namespace, name, document):
        member = self._names.member(namespace, name)
        if member is not None:
            return self._alias_target(member, document) if isinstance(member, core.Alias) else member
        if isinstance(namespace, core.Type):
            feature = self._names.inherited_feature(namespace, name)
            if feature is not None:
                return feature
        return self._through_imports(id(namespace), name, document)

    def _through_imports(self, holder_id, name, document):
        references = self._imports.get(holder_id, ())
        for reference in references:
            target = self._import_target(reference, document)
            if target is None:
                continue
            if not reference.extra.get("members") and not reference.extra.get("recursive"):
                if name in (target.declared_name, target.declared_short_name):
                    return target
                continue
            found = self._member(target, name, document)
            if found is None and reference.extra.get("recursive"):
                found = self._names.nested_member(target, name)
            if found is not None:
                return found
        self._forget_unresolved_imports(holder_id, references)
        return None

    def _forget_unresolved_imports(self, holder_id, references):
        """Drops the imports whose names resolved to nothing from later lookups, which would
        otherwise pass over them once per name. A new list: outer lookups may be walking this one."""
        live = [r for r in references if self._import_targets.get(id(r), _UNRESOLVED) is not None]
        if len(live) < len(references):
            self._imports[holder_id] = live

    def _import_target(self, reference, document):
        key = id(reference)
        if key not in self._import_targets:
            self._import_targets[key] = _UNRESOLVED
            holder = reference.element
            target = self._resolve(reference.names, holder or _DocumentRoot(holder), document)
            self._import_targets[key] = target
        target = self._import_targets[key]
        return None if target is _UNRESOLVED else target

    def _alias_target(self, alias, document):
        reference = self._alias_references.pop(id(alias), None)
        if reference is not None:
            alias.target = self._resolve(reference.names, alias.owner or _DocumentRoot(alias), document)
        return alias.target

    def _redefined(self, reference, document):
        element = reference.element
        if len(reference.names) == 1 and isinstance(element.owner, core.Type):
            owner = element.owner
            for general in owner._general_types({id(owner)}):
                feature = self._names.owned_feature(general, reference.names[0])
                if feature is not None:
                    return feature
            return None
        return self._resolve(reference.names, element.owner or _DocumentRoot(element), document)

    def _apply_end(self, reference, document):
        element = reference.element
        connector = element.owner if element.is_end and element.owner is not None else element
        features = []
        current = self._resolve(reference.names[0], connector.owner or _DocumentRoot(connector), document)
        for step in reference.names[1:]:
            features.append(current)
            current = None if features[-1] is None else self._member(features[-1], step[0], document)
        features.append(current)
        if any(f is None for f in features):
            return ResolutionProblem(reference, core.DiagnosticSeverity.Error,
                                     "cannot resolve `" + ".".join(_names_text(n) for n in reference.names) + "`")
        if not all(isinstance(f, core.Feature) for f in features):
            return ResolutionProblem(reference, core.DiagnosticSeverity.Error,
                                     f"`{_names_text(reference.names[0])}` is not a feature")
        if len(features) == 1:
            element.heritage.add(core.ReferenceSubsetting(), features[0])
        else:
            element.heritage.append_chain(core.ReferenceSubsetting, features)
        return None


class _DocumentRoot:
    """Stands for the top level of a document in a lookup: nothing but the roots and imports."""

    owner = None

    def __init__(self, element):
        self.element = element


def _heritage(typing):
    """Adds a typing (for features; a specialisation otherwise) or a specialisation."""

    def add(reference, target):
        if not isinstance(target, core.Type):
            return ResolutionProblem(reference, core.DiagnosticSeverity.Error,
                                     f"`{_names_text(reference.names)}` is not a type")
        typed = typing and isinstance(reference.element, core.Feature)
        reference.element.heritage.add(core.FeatureTyping() if typed else core.Specialization(), target)
        return None

    return add


def _setter(attribute):
    def assign(reference, target):
        setattr(reference.element, attribute, target)

    return assign


def _redefined(reference, target):
    reference.element.heritage.add(core.Redefinition(), target)


def _exposed(reference, target):
    reference.element.expose(target, reference.extra.get("members", False), reference.extra.get("recursive", False))


_APPLY = {
    "typing": _heritage(typing=True),
    "specialize": _heritage(typing=False),
    "redefine": _redefined,
    "expression": _setter("referent"),
    "invocation": _setter("instantiated_type"),
    "expose": _exposed,
    "satisfy_requirement": _setter("satisfied_requirement"),
    "satisfy_by": _setter("satisfying_feature"),
}
