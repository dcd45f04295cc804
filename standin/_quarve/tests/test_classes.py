"""The class hierarchy and enumerations that native callers test against."""

import enum
import unittest

import _quarve
from _quarve import _diagnostics, _loading, core

SUBCLASS_RELATIONS = [
    ("Element", "AstNode"), ("Namespace", "Element"), ("Type", "Namespace"), ("Feature", "Type"),
    ("Usage", "Feature"), ("Definition", "Type"), ("Package", "Namespace"), ("Relationship", "Element"),
    ("FeatureTyping", "Specialization"), ("Redefinition", "Specialization"),
    ("ReferenceSubsetting", "Specialization"), ("FeatureMembership", "OwningMembership"),
    ("EndFeatureMembership", "FeatureMembership"), ("RequirementConstraintMembership", "FeatureMembership"),
    ("ElementFilterMembership", "OwningMembership"), ("FeatureValue", "OwningMembership"),
    ("ConnectionUsage", "ConnectorAsUsage"), ("AllocationUsage", "ConnectionUsage"),
    ("ViewUsage", "PartUsage"), ("PartUsage", "ItemUsage"), ("MetadataUsage", "ItemUsage"),
    ("RequirementUsage", "ConstraintUsage"), ("AssertConstraintUsage", "ConstraintUsage"),
    ("EnumerationUsage", "AttributeUsage"), ("ViewDefinition", "PartDefinition"),
    ("Expression", "Feature"), ("OperatorExpression", "InvocationExpression"),
    ("LiteralInteger", "Expression"), ("FeatureReferenceExpression", "Expression"),
    ("MultiplicityRange", "Feature"), ("Documentation", "Element"),
]

CORE_CLASSES = """ActionUsage AllocationUsage ArgumentsAccessor AssertConstraintUsage AstNode AttributeUsage
    CompilationReport Compiler ConnectionUsage ConnectorAsUsage ConnectorAsUsageEnds ConstraintUsage
    ContainerView CstNode Definition Diagnostic Document DocumentSegment Documentation Element
    ElementFilterMembership EndFeatureMembership EnumerationDefinition EnumerationUsage Expression Feature
    FeatureMembership FeatureReferenceExpression FeatureTyping FeatureValue Heritage InvocationExpression
    ItemUsage LazyImportsIterator LazyIterator LiteralBoolean LiteralInteger LiteralRational LiteralString
    MetadataDefinition MetadataUsage MultiplicityRange Namespace NamespaceBody NamespacePrefixes
    OccurrenceUsage OperatorExpression OwningMembership Package PartDefinition PartUsage Path PortUsage
    PositionUtf8 QualifiedName RangeUtf8 Redefinition ReferenceSubsetting Relationship
    RequirementConstraintMembership RequirementDefinition RequirementUsage Specialization Stdlib
    TextualRepresentation Type Url Usage ViewDefinition ViewUsage""".split()


class ClassCatalogueTest(unittest.TestCase):
    def test_every_class_is_a_type_of_its_module(self):
        for module, names in ((core, CORE_CLASSES), (_loading, ["Model"]),
                              (_diagnostics, ["Diagnostics", "DiagnosticMessage"])):
            for name in names:
                with self.subTest(name=name):
                    cls = getattr(module, name)
                    self.assertIsInstance(cls, type)
                    self.assertEqual((cls.__module__, cls.__qualname__), (module.__name__, name))

    def test_subclass_relations(self):
        for sub, base in SUBCLASS_RELATIONS:
            with self.subTest(sub=sub, base=base):
                self.assertTrue(issubclass(getattr(core, sub), getattr(core, base)))

    def test_top_level_names(self):
        self.assertIs(_quarve.Model, _loading.Model)
        self.assertIs(_quarve.Diagnostics, _diagnostics.Diagnostics)
        self.assertIs(_quarve.DiagnosticMessage, _diagnostics.DiagnosticMessage)


class EnumerationTest(unittest.TestCase):
    MEMBERS = {
        (_loading, "DocumentKind"): ["MODEL", "ENVIRONMENT", "ALL", "USER", "STDLIB"],
        (core, "NameID"): ["Regular", "Short"],
        (core, "FeatureDirectionKind"): ["In", "Inout", "Out"],
        (core, "RequirementConstraintKind"): ["Assumption", "Requirement"],
        (core, "DiagnosticSeverity"): ["Error", "Warning", "Information", "Hint"],
        (core, "DocumentTier"): ["StandardLibrary", "External", "Project"],
    }

    def test_members_in_order(self):
        for (module, name), members in self.MEMBERS.items():
            with self.subTest(name=name):
                cls = getattr(module, name)
                self.assertTrue(issubclass(cls, enum.Enum))
                self.assertEqual([m.name for m in cls], members)

    def test_operator_has_39_members_ending_with_select(self):
        names = [m.name for m in core.Operator]
        self.assertEqual(len(names), 39)
        self.assertEqual((names[24], names[38]), ("Minus", "Select"))
        self.assertIs(core.Operator.Select, core.Operator["Select"])


if __name__ == "__main__":
    unittest.main()
