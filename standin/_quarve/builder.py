"""Builds stand-in models in code, for tests and the demo.

    b = ModelBuilder()
    b.document("file:///p.sysml")
    pkg = b.package("P")
    car = b.usage("car", owner=pkg, typed_by=b.definition("Car", owner=pkg))
    model = b.build()
"""

from . import core
from ._loading import Model


class ModelBuilder:
    def __init__(self):
        self._documents = []

    # Documents and owned members.

    def document(self, url, tier=core.DocumentTier.Project, language="sysml"):
        """Adds a document; elements created without an owner go into the latest one."""
        document = core.Document(url, tier, language)
        self._documents.append(document)
        return document

    def package(self, name, owner=None):
        return self._place(core.Package(name), owner)

    def definition(self, name, cls=core.PartDefinition, owner=None, abstract=False, short_name=None):
        return self._place(cls(name, short_name, is_abstract=abstract), owner)

    def usage(self, name, cls=core.PartUsage, owner=None, typed_by=None, reference=False, abstract=False,
              short_name=None):
        usage = self._place(cls(name, short_name, is_abstract=abstract, is_reference=reference), owner)
        if typed_by is not None:
            self.specialize(usage, typed_by, core.FeatureTyping)
        return usage

    def attribute(self, owner, name, expression):
        """An attribute usage with a value, the form that view settings take."""
        attribute = self.usage(name, core.AttributeUsage, owner=owner)
        self.value(attribute, expression)
        return attribute

    def _place(self, element, owner):
        if owner is None:
            if not self._documents:
                raise ValueError("add a document before its elements")
            element._document = self._documents[-1]
            self._documents[-1].roots.append(element)
            return element
        membership = core.FeatureMembership() if isinstance(element, core.Feature) and isinstance(
            owner, core.Type) else core.OwningMembership()
        owner.children.add(membership, element)
        return element

    # Relationships.

    def specialize(self, specific, general, cls=core.Specialization, implied=False):
        relationship, _ = specific.heritage.add(cls(is_implied=implied), general)
        return relationship

    def redefine(self, feature, redefined):
        return self.specialize(feature, redefined, core.Redefinition)

    def subset_reference(self, feature, target):
        return self.specialize(feature, target, core.ReferenceSubsetting)

    # Expressions.

    def literal(self, value):
        for python_type, cls in ((bool, core.LiteralBoolean), (int, core.LiteralInteger),
                                 (float, core.LiteralRational), (str, core.LiteralString)):
            if isinstance(value, python_type):
                return cls(value)
        raise TypeError(f"no literal for {type(value).__name__}")

    def reference(self, referent):
        return core.FeatureReferenceExpression(referent)

    def operator(self, operator, *arguments):
        return core.OperatorExpression(operator, arguments)

    def tuple(self, *arguments):
        return self.operator(core.Operator.Comma, *arguments)

    def invocation(self, *arguments, instantiated_type=None):
        return core.InvocationExpression(arguments, instantiated_type)

    def value(self, feature, expression, default=False):
        membership = core.FeatureValue(is_default=default)
        membership.owner = feature
        membership._targets.append(expression)
        expression.owner = feature
        feature.feature_value = membership
        return membership

    # Views, comments and source positions.

    def expose(self, view, target, members=False, recursive=False):
        view.expose(target, members, recursive)

    def filter(self, view, condition):
        membership, _ = view.children.add(core.ElementFilterMembership(), condition)
        return membership

    def documentation(self, element, body, name=None):
        comment = core.Documentation(body, name)
        comment.owner = element
        element._comments.append(comment)
        return comment

    def textual_representation(self, element, language, body):
        representation = core.TextualRepresentation(language, body)
        representation.owner = element
        element._comments.append(representation)
        return representation

    def located(self, element, start, end, fields=None):
        """Gives an element a syntax node; positions are (line, character), zero-based."""
        def position(pair):
            return core.PositionUtf8(*pair)

        ranges = {name: [core.RangeUtf8(position(s), position(e)) for s, e in spans]
                  for name, spans in (fields or {}).items()}
        element.cst_node = core.CstNode(position(start), position(end), ranges)
        return element.cst_node

    def build(self, lib=None):
        return Model(self._documents, lib)
