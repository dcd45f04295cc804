"""Mirrored enumerations, value conversions and property getters of the model bridge."""

import enum
import sys
import unittest
import uuid

import _bridge_probe as probe
from _quarve import DocumentKind, core

from bridge_fixtures import run_isolated, small_model


class EnumerationTest(unittest.TestCase):
    def test_to_python_gives_the_member_object(self):
        self.assertIs(probe.enum_to_py("DocumentKind", 1), DocumentKind.ENVIRONMENT)
        self.assertIs(probe.enum_to_py("NameID", 0), core.NameID.Regular)

    def test_from_python_gives_the_position(self):
        cases = [("FeatureDirectionKind", core.FeatureDirectionKind.Out, 2),
                 ("Operator", core.Operator.Minus, 24), ("Operator", core.Operator.Select, 38),
                 ("DocumentTier", core.DocumentTier.Project, 2),
                 ("DiagnosticSeverity", core.DiagnosticSeverity.Hint, 3)]
        for name, member, index in cases:
            with self.subTest(member=member):
                self.assertEqual(probe.enum_from_py(name, member), index)

    def test_non_members_are_refused(self):
        for obj in (2, "Out", core.DocumentTier.Project, None):
            with self.subTest(obj=obj):
                with self.assertRaises(ValueError) as raised:
                    probe.enum_from_py("FeatureDirectionKind", obj)
                self.assertEqual(str(raised.exception), "Object is not a `FeatureDirectionKind` variant")

    def test_a_missing_member_fails_with_the_attribute_error(self):
        run_isolated(self, """
            import enum, sys, types
            import _bridge_probe as probe
            core = types.ModuleType("_quarve.core")
            core.DocumentTier = enum.Enum("DocumentTier", ["StandardLibrary", "Project"])
            package = types.ModuleType("_quarve"); package.__path__ = []; package.core = core
            sys.modules.update({"_quarve": package, "_quarve.core": core})
            try:
                probe.enum_from_py("DocumentTier", core.DocumentTier.Project)
                raise SystemExit("should fail")
            except AttributeError:
                pass
        """)


class FakeNumpyBool:
    def __init__(self, value):
        self.value = value

    def __bool__(self):
        return self.value


FakeNumpyBool.__module__ = "numpy"
FakeNumpyBool.__name__ = "bool_"


class Receiver(core.Element):
    """An element whose attributes the test sets freely."""

    def __init__(self, **attributes):
        super().__init__("r")
        self.__dict__.update(attributes)

    @property
    def name(self):
        return self.__dict__["the_name"]


class ConversionTest(unittest.TestCase):
    def test_element_id(self):
        self.assertEqual(probe.get("element_element_id", Receiver(element_id=uuid.UUID(int=1))), bytes(15) + b"\x01")
        some = uuid.uuid4()
        self.assertEqual(probe.get("element_element_id", Receiver(element_id=some)), some.bytes)
        with self.assertRaises(TypeError):
            probe.get("element_element_id", Receiver(element_id=str(some)))

    def test_text(self):
        self.assertIsNone(probe.get("element_name", Receiver(the_name=None)))
        self.assertEqual(probe.get("element_name", Receiver(the_name="héllo")), "héllo")
        with self.assertRaises(TypeError):
            probe.get("element_name", Receiver(the_name=5))
        with self.assertRaises(UnicodeEncodeError):
            probe.get("element_name", Receiver(the_name="\ud800"))

    def test_boolean(self):
        cases = [(True, True), (False, False), (FakeNumpyBool(True), True)]
        for value, expected in cases:
            with self.subTest(value=value):
                self.assertIs(probe.get("type_is_abstract", core.Type(is_abstract=value)), expected)
        for value in (1, 0, None, FakeNumpyBool(1)):
            with self.subTest(value=value):
                with self.assertRaises(TypeError):
                    probe.get("type_is_abstract", core.Type(is_abstract=value))

    def test_integer(self):
        self.assertEqual(probe.get("position_utf8_line", core.PositionUtf8(-1, 0)), -1)
        with self.assertRaises(OverflowError):
            probe.get("position_utf8_line", core.PositionUtf8(2**63, 0))
        with self.assertRaises(TypeError):
            probe.get("position_utf8_line", core.PositionUtf8("3", 0))

    def test_wrapper_properties(self):
        m = small_model()
        self.assertIs(probe.get("element_owner", m.car), m.pkg)
        self.assertIsNone(probe.get("element_owner", m.pkg))
        self.assertIs(probe.get("element_document", m.car), m.car.document)
        detached = core.PartUsage("loose")
        with self.assertRaises(TypeError) as raised:
            probe.get("element_document", detached)
        self.assertEqual(str(raised.exception), "'None' is not an instance of 'Document'")
        self.assertIs(type(probe.get("element_owned_elements", m.pkg)), core.LazyIterator)
        self.assertEqual(probe.get("requirement_constraint_membership_kind", core.RequirementConstraintMembership(
            core.RequirementConstraintKind.Assumption)), 0)

    def test_missing_attribute_and_raising_property(self):
        with self.assertRaises(AttributeError):
            probe.get("usage_is_reference", Receiver.__new__(type("Odd", (core.Usage,), {})))
        self.assertEqual(sys.exc_info(), (None, None, None))

    def test_text_of_objects_and_setter(self):
        class Five:
            def __str__(self):
                return 5

        with self.assertRaises(TypeError):
            probe.call("object_str", Five())
        self.assertEqual(probe.call("call_str_method", Five()), 5)
        self.assertEqual(probe.call("object_str", core.QualifiedName(["A", "b c"])), "A::'b c'")
        feature = core.Feature("f")
        self.assertIsNone(probe.call("feature_set_is_end", feature))
        self.assertIs(feature.is_end, True)


if __name__ == "__main__":
    unittest.main()
