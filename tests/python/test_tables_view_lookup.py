"""The view library's definitions, the listing of user views and their kinds, the lookup of a view
by path and the parts of a matrix view."""

import types
import unittest

import _bridge_probe as probe
from _quarve import core
from _quarve.builder import ModelBuilder

from tables_fixtures import (EDITABLE_MATRIX, GENERAL, HIERARCHICAL_TABLE, LIBRARY_URL, MATRIX, TABLE,
                             add_view_library, view)


def views_model(**library):
    """The library, and a project with user views of every kind and usages that are no user views."""
    b = ModelBuilder()
    lib = add_view_library(b, **library)
    library_view = view(b, "libraryOwnView", owner=None)
    b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
    std_pkg = b.package("Std")
    std_view = view(b, "stdView", owner=std_pkg, typed_by=lib.table_view)
    b.document("file:///used.sysml", tier=core.DocumentTier.External)
    external_view = view(b, "externalView", owner=b.package("Used"), typed_by=lib.table_view)
    b.document("file:///model.sysml")
    pkg = b.package("P")
    editable_def = b.definition("Traces", cls=core.ViewDefinition, owner=pkg)
    b.specialize(editable_def, lib.editable_matrix_view)
    v = types.SimpleNamespace(
        table=view(b, "parts", owner=pkg, typed_by=lib.table_view),
        hierarchical=view(b, "tree", owner=pkg, typed_by=lib.hierarchical_table_view),
        matrix=view(b, "grid", owner=pkg, typed_by=lib.matrix_view),
        editable=view(b, "traces", owner=pkg, typed_by=editable_def),
        general=view(b, "plain", owner=pkg),
        unlocated=view(b, "unwritten", owner=pkg, typed_by=lib.table_view, located=False),
    )
    v.nested = view(b, "inner", owner=v.table, typed_by=lib.table_view)
    v.in_definition = view(b, "member", owner=editable_def)
    v.external, v.std, v.library_own = external_view, std_view, library_view
    return types.SimpleNamespace(model=b.build(), lib=lib, views=v, pkg=pkg, builder=b)


class ViewDefinitionsTest(unittest.TestCase):
    def test_definitions_found_by_package_and_member_name(self):
        m = views_model()
        found = probe.tables("find_view_definitions", m.model)
        self.assertEqual(found["library_url"], LIBRARY_URL)
        for field in ("table_view", "hierarchical_table_view", "matrix_view", "editable_matrix_view",
                      "connection_matrix_view", "allocation_matrix_view", "requirement_matrix_view", "row_view",
                      "column_view", "cell_view", "hierarchical_column"):
            with self.subTest(field=field):
                self.assertIs(found[field], getattr(m.lib, field))

    def test_optional_hierarchical_column_and_required_members(self):
        without_column = probe.tables("find_view_definitions", views_model(with_hierarchical_column=False).model)
        self.assertIsNotNone(without_column)
        self.assertIsNone(without_column["hierarchical_column"])
        self.assertIsNone(probe.tables("find_view_definitions", views_model(with_cell_view=False).model))

    def test_missing_library_lists_every_user_view_as_general(self):
        b = ModelBuilder()
        b.document("file:///model.sysml")
        pkg = b.package("P")
        first, second = view(b, "a", owner=pkg), view(b, "b", owner=pkg)
        view(b, "nested", owner=first)
        model = b.build()
        self.assertIsNone(probe.tables("find_view_definitions", model))
        self.assertEqual(probe.tables("enumerate_views", model), [(first, GENERAL), (second, GENERAL)])

    def test_later_table_package_before_the_matrix_package_wins(self):
        b = ModelBuilder()
        b.document("file:///old.sysml")
        old_tables = b.package("TableViewDefinitions", owner=b.package("QuarveViews"))
        b.definition("TableView", cls=core.ViewDefinition, owner=old_tables)
        newer = add_view_library(b, url="file:///new.sysml")
        found = probe.tables("find_view_definitions", b.build())
        self.assertEqual(found["library_url"], "file:///new.sysml")
        self.assertIs(found["table_view"], newer.table_view)

    def test_member_that_is_not_an_element_fails(self):
        m = views_model()
        m.lib.table_view.owner.get_member = lambda name: "not an element"
        with self.assertRaisesRegex(TypeError, "'str' object is not an instance of 'Element'"):
            probe.tables("find_view_definitions", m.model)


class EnumerateViewsTest(unittest.TestCase):
    def test_user_views_in_model_order_with_their_kinds(self):
        m = views_model()
        v = m.views
        self.assertEqual(probe.tables("enumerate_views", m.model),
                         [(v.external, TABLE), (v.table, TABLE), (v.hierarchical, HIERARCHICAL_TABLE),
                          (v.matrix, MATRIX), (v.editable, EDITABLE_MATRIX), (v.general, GENERAL)])

    def test_usages_that_are_no_user_views(self):
        m = views_model()
        v = m.views
        cases = {"library's own document": v.library_own, "standard library": v.std, "no source node": v.unlocated,
                 "nested in a view": v.nested, "feature of a view definition": v.in_definition}
        for reason, usage in cases.items():
            with self.subTest(reason):
                self.assertIsNone(probe.tables("classify_view_usage", usage, m.model))

    def test_without_definitions_the_library_document_rule_does_not_apply(self):
        m = views_model()
        self.assertEqual(probe.tables("classify_view_usage", m.views.library_own, None), GENERAL)
        self.assertEqual(probe.tables("classify_view_usage", m.views.table, None), GENERAL)

    def test_failures_of_the_package_end_the_listing(self):
        odd_document = core.Document("file:///odd.sysml")
        odd_document.document_tier = "Project"

        class OddTier(core.ViewUsage):
            document = property(lambda self: odd_document)

        class OwnedByText(core.ViewUsage):
            owning_type = "not a type"

        for cls, error, message in ((OddTier, ValueError, "Object is not a `DocumentTier` variant"),
                                    (OwnedByText, TypeError, "'str' object is not an instance of 'Type'")):
            with self.subTest(cls.__name__):
                b = ModelBuilder()
                add_view_library(b)
                b.document("file:///model.sysml")
                pkg = b.package("P")
                view(b, "fine", owner=pkg)
                view(b, "odd", owner=pkg, cls=cls)
                with self.assertRaisesRegex(error, message):
                    probe.tables("enumerate_views", b.build())

    def test_kind_follows_the_narrowest_definition(self):
        m = views_model()
        b = m.builder
        both = b.definition("Both", cls=core.ViewDefinition, owner=m.pkg)
        b.specialize(both, m.lib.matrix_view)
        b.specialize(both, m.lib.editable_matrix_view)
        cases = [(m.lib.table_view, TABLE), (m.lib.hierarchical_table_view, HIERARCHICAL_TABLE), (both, EDITABLE_MATRIX)]
        for definition, kind in cases:
            with self.subTest(definition=definition):
                usage = view(b, "v", owner=m.pkg, typed_by=definition)
                self.assertEqual(probe.tables("view_type_from_definitions", usage, m.model), kind)
        self.assertEqual(probe.tables("view_type_from_definitions", m.views.table, None), GENERAL)


class TypeSpecializesTest(unittest.TestCase):
    def setUp(self):
        self.b = ModelBuilder()
        self.lib = add_view_library(self.b)
        self.b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
        self.std_table = self.b.definition("StdTable", cls=core.ViewDefinition)
        self.b.specialize(self.std_table, self.lib.table_view)
        self.b.document("file:///model.sysml")
        self.pkg = self.b.package("P")

    def definition(self, name, *generals):
        definition = self.b.definition(name, cls=core.ViewDefinition, owner=self.pkg)
        for general in generals:
            self.b.specialize(definition, general)
        return definition

    def test_walks_project_and_external_types(self):
        middle = self.definition("Middle", self.lib.table_view)
        top = self.definition("Top", middle)
        self.assertTrue(probe.tables("type_specializes", top, self.lib.table_view))
        self.assertFalse(probe.tables("type_specializes", top, self.lib.matrix_view))

    def test_the_type_itself_is_not_compared(self):
        self.assertFalse(probe.tables("type_specializes", self.lib.table_view, self.lib.table_view))

    def test_standard_library_types_match_but_are_not_walked(self):
        user = self.definition("User", self.std_table)
        self.assertFalse(probe.tables("type_specializes", user, self.lib.table_view))
        self.assertTrue(probe.tables("type_specializes", user, self.std_table))

    def test_cycles_end(self):
        first = self.definition("First")
        second = self.definition("Second", first)
        self.b.specialize(first, second)
        self.assertFalse(probe.tables("type_specializes", first, self.lib.table_view))


class FindViewByPathTest(unittest.TestCase):
    def test_finds_any_view_usage_by_its_path_text(self):
        m = views_model()
        cases = {"P/parts/inner": m.views.nested, "P/unwritten": m.views.unlocated, "Std/stdView": m.views.std,
                 "P/parts": m.views.table, "P/part": None, "": None}
        for path, expected in cases.items():
            with self.subTest(path=path):
                self.assertIs(probe.tables("find_view_by_path", m.model, path), expected)


class MatrixViewPartsTest(unittest.TestCase):
    def setUp(self):
        self.m = views_model()
        self.b = self.m.builder

    def child(self, matrix, name, *generals):
        usage = self.b.usage(name, cls=core.ViewUsage, owner=matrix)
        for general in generals:
            self.b.specialize(usage, general)
        return usage

    def test_children_then_inherited_library_views(self):
        matrix = view(self.b, "typed", owner=self.m.pkg, typed_by=self.m.lib.matrix_view)
        rows = self.child(matrix, "rows", self.m.lib.row_view)
        self.assertEqual(probe.tables("read_matrix_view_parts", matrix, "P::typed", self.m.model),
                         (rows, self.m.lib.column_view, self.m.lib.cell_view))

    def test_first_qualifying_candidate_keeps_each_slot(self):
        lib = self.m.lib
        matrix = view(self.b, "untyped", owner=self.m.pkg)
        first = self.child(matrix, "first", lib.row_view)
        second = self.child(matrix, "second", lib.row_view, lib.column_view)
        self.child(matrix, "third", lib.row_view)
        named = self.child(matrix, "cellView")
        self.assertEqual(probe.tables("read_matrix_view_parts", matrix, "m", self.m.model), (first, second, named))

    def test_missing_child_names_the_first_empty_slot(self):
        lib = self.m.lib
        cases = [([], "rowView"), ([("r", lib.row_view), ("c", lib.cell_view)], "columnView"),
                 ([("r", lib.row_view), ("c", lib.column_view), ("also_row", lib.row_view)], "cellView")]
        for children, missing in cases:
            with self.subTest(missing=missing):
                matrix = view(self.b, "m", owner=self.m.pkg)
                for name, general in children:
                    self.child(matrix, name, general)
                with self.assertRaises(RuntimeError) as raised:
                    probe.tables("read_matrix_view_parts", matrix, "P::m", self.m.model)
                self.assertEqual(raised.exception.args, (f"internal error: MatrixView P::m missing {missing} child",))


if __name__ == "__main__":
    unittest.main()
