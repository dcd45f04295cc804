"""View and column settings: booleans, texts, the column order and the row height, with their
fallbacks to the library's defaults."""

import unittest
from unittest import mock

import _bridge_probe as probe
from _quarve import core
from _quarve.builder import ModelBuilder

from tables_fixtures import OwnFeaturesView, add_view_library, view


class SettingsModel:
    """A library `TableView` that declares defaults, and user views that set their own values."""

    def __init__(self):
        b = self.b = ModelBuilder()
        self.lib = add_view_library(b)
        self.b.document("file:///model.sysml")
        self.pkg = b.package("P")

    def default(self, name, expression):
        return self.b.attribute(self.lib.table_view, name, expression)

    def view(self, *settings, cls=core.ViewUsage):
        usage = view(self.b, "v", owner=self.pkg, typed_by=self.lib.table_view, cls=cls)
        for name, expression in settings:
            self.b.attribute(usage, name, expression)
        return usage


class BooleanSettingTest(unittest.TestCase):
    def test_own_value_then_library_default_then_false(self):
        m = SettingsModel()
        b = m.b
        m.default("includeAbstractElements", b.literal(False))
        m.default("defaultCollapse", b.literal(True))
        cases = [("own true wins", [("includeAbstractElements", b.literal(True))], "includeAbstractElements", True),
                 ("library default", [], "defaultCollapse", True),
                 ("own value fails", [("defaultCollapse", b.invocation())], "defaultCollapse", True),
                 ("integer is no boolean", [("defaultCollapse", b.literal(1))], "defaultCollapse", True),
                 ("absent everywhere", [], "portsAreTransparent", False),
                 ("only a failing value", [("portsAreTransparent", b.invocation())], "portsAreTransparent", False)]
        for case, settings, name, expected in cases:
            with self.subTest(case):
                self.assertIs(probe.tables("evaluate_expression", m.view(*settings), name), expected)

    def test_raising_evaluation_falls_back(self):
        m = SettingsModel()
        m.default("defaultCollapse", m.b.literal(True))
        usage = m.view(("defaultCollapse", m.b.literal(False)))
        real = core.Compiler.evaluate

        def raising_for_false(compiler, expression, stdlib=None, experimental_quantities=False):
            if getattr(expression, "value", None) is False:
                raise ValueError("broken")
            return real(compiler, expression, stdlib, experimental_quantities)

        with mock.patch.object(core.Compiler, "evaluate", raising_for_false):
            self.assertIs(probe.tables("evaluate_expression", usage, "defaultCollapse"), True)

    def test_only_attribute_usages_of_that_exact_name(self):
        m = SettingsModel()
        usage = m.view()
        m.b.value(m.b.usage("defaultCollapse", owner=usage), m.b.literal(True))
        m.b.attribute(usage, "DefaultCollapse", m.b.literal(True))
        self.assertIs(probe.tables("evaluate_expression", usage, "defaultCollapse"), False)


class TextSettingTest(unittest.TestCase):
    def setUp(self):
        m = self.m = SettingsModel()
        b = m.b
        kinds = b.definition("Kinds", cls=core.EnumerationDefinition, owner=m.pkg)
        self.literal = b.usage("rowMajor", cls=core.EnumerationUsage, owner=kinds)
        self.nameless = b.usage(None, cls=core.EnumerationUsage, owner=kinds)
        self.part = b.usage("somePart", owner=m.pkg)
        m.default("representation", b.literal("qualifiedName"))

    def test_values_read_as_text(self):
        b = self.m.b
        cases = [("own string", [("representation", b.literal("name"))], "name"),
                 ("library default", [], "qualifiedName"),
                 ("enumeration literal", [("representation", b.reference(self.literal))], "rowMajor"),
                 ("other element", [("representation", b.reference(self.part))], "somePart"),
                 ("nameless literal", [("representation", b.reference(self.nameless))], "None"),
                 ("no value falls back", [("representation", b.invocation())], "qualifiedName")]
        for case, settings, expected in cases:
            with self.subTest(case):
                self.assertEqual(probe.tables("read_view_text_setting", self.m.view(*settings), "representation"),
                                 expected)
        self.assertIsNone(probe.tables("read_view_text_setting", self.m.view(), "direction"))

    def test_value_without_a_name_reads_as_nothing(self):
        attribute = self.m.b.attribute(self.m.pkg, "direction", self.m.b.literal(3))
        self.assertIsNone(probe.tables("read_attribute_text", attribute))

    def test_column_setting_prefers_body_elements(self):
        b = self.m.b
        column_def = b.definition("ColumnDef", cls=core.ViewDefinition, owner=self.m.pkg)
        b.attribute(column_def, "attributeName", b.literal("inherited"))
        cases = [("body", [("attributeName", b.literal("own"))], "own"),
                 ("features", [], "inherited"),
                 ("first match decides", [("attributeName", None)], None)]
        for case, settings, expected in cases:
            with self.subTest(case):
                column = b.usage("col", cls=core.ViewUsage, owner=self.m.pkg, typed_by=column_def)
                for name, expression in settings:
                    if expression is None:
                        b.usage(name, cls=core.AttributeUsage, owner=column)
                    else:
                        b.attribute(column, name, expression)
                self.assertEqual(probe.tables("read_column_text_setting", column, "attributeName"), expected)


class ColumnOrderTest(unittest.TestCase):
    def setUp(self):
        m = self.m = SettingsModel()
        self.c1, self.c2, self.c3, self.other = (m.b.usage(n, owner=m.pkg) for n in ("c1", "c2", "c3", "other"))

    def columns(self, tree=None):
        return [(c.name, str(c.element_id), c is tree) for c in (self.c1, self.c2, self.c3)]

    def order(self, expression, columns):
        usage = self.m.view(("columnOrder", expression))
        return probe.tables("read_column_order", usage, columns)

    def test_listed_columns_with_the_tree_column_first(self):
        b = self.m.b
        ref = b.reference
        listed = b.tuple(ref(self.c2), ref(self.c1))
        cases = [("tree column first", listed, self.c3, ["c3", "c2", "c1"]),
                 ("no tree column", listed, None, ["c2", "c1"]),
                 ("tree column listed too", b.tuple(ref(self.c3), ref(self.c2), ref(self.c3)), self.c3, ["c3", "c2"]),
                 ("a single element", ref(self.c1), self.c3, ["c3", "c1"]),
                 ("repeats and unknown elements", b.tuple(ref(self.c1), ref(self.other), b.literal(4), ref(self.c1)),
                  None, ["c1", "c1"]),
                 ("no column named", b.tuple(ref(self.other)), self.c3, None),
                 ("not elements", b.literal("c1"), self.c3, None),
                 ("no value", b.invocation(), None, None)]
        for case, expression, tree, expected in cases:
            with self.subTest(case):
                self.assertEqual(self.order(expression, self.columns(tree)), expected)

    def test_later_column_with_the_same_id_names_it(self):
        columns = self.columns() + [("renamed", str(self.c1.element_id), False), ("no id", None, False)]
        self.assertEqual(self.order(self.m.b.reference(self.c1), columns), ["renamed"])

    def test_missing_setting(self):
        self.assertIsNone(probe.tables("read_column_order", self.m.view(), self.columns()))


class MaxRowHeightTest(unittest.TestCase):
    def test_own_value_or_the_default(self):
        m = SettingsModel()
        b = m.b
        m.default("maxRowHeight", b.literal(40))
        cases = [("own value", [("maxRowHeight", b.literal(300))], 300),
                 ("zero", [("maxRowHeight", b.literal(0))], 0),
                 ("negative", [("maxRowHeight", b.literal(-5))], -5),
                 ("outside 32 bits", [("maxRowHeight", b.literal(3000000000))], 125),
                 ("not an integer", [("maxRowHeight", b.literal("tall"))], 125),
                 ("only inherited", [], 125)]
        for case, settings, expected in cases:
            with self.subTest(case):
                usage = m.view(*settings, cls=OwnFeaturesView)
                self.assertEqual(probe.tables("read_max_row_height", usage), expected)


class ColumnViewsTest(unittest.TestCase):
    def test_member_of_the_library_table_view(self):
        m = SettingsModel()
        self.assertIsNone(probe.tables("table_view_column_views", m.b.build()))
        column_views = m.b.usage("columnViews", cls=core.ViewUsage, owner=m.lib.table_view)
        self.assertIs(probe.tables("table_view_column_views", m.b.build()), column_views)


if __name__ == "__main__":
    unittest.main()
