"""The one shared library imports as both extension modules under the stable ABI."""

import importlib
import os
import sys
import unittest

import _bundra_core
import quarve._quarve_ext as quarve_ext


class ExtensionImportTest(unittest.TestCase):
    def test_bundra_core_module(self):
        self.assertEqual(_bundra_core.DEFAULT_ENV_NAME, ".bundra")
        self.assertEqual(_bundra_core.__doc__, "")
        self.assertEqual(_bundra_core.__all__[-1], "DEFAULT_ENV_NAME")

    def test_quarve_ext_has_project_submodule(self):
        project = quarve_ext.project
        self.assertEqual(project.__name__, "quarve._quarve_ext.project")
        self.assertEqual(project.DEFAULT_ENV_NAME, ".bundra")
        self.assertEqual(project.__all__, _bundra_core.__all__)
        self.assertEqual(quarve_ext.__doc__, "")

    def test_both_names_are_one_file(self):
        self.assertEqual(os.path.realpath(_bundra_core.__file__), os.path.realpath(quarve_ext.__file__))
        self.assertTrue(_bundra_core.__file__.endswith(".abi3.so"))

    def test_reimport_runs_the_execution_step_again(self):
        del sys.modules["_bundra_core"]
        again = importlib.import_module("_bundra_core")
        self.assertIsNot(again, _bundra_core)
        self.assertEqual(again.__all__.count("DEFAULT_ENV_NAME"), 1)
        self.assertEqual(again.DEFAULT_ENV_NAME, ".bundra")


class TablesModuleFrameTest(unittest.TestCase):
    """The classes and the fill order of `_quarve_ext`, under every Python the library loads in."""

    NAMES = [
        "TablesSession", "ViewRow", "ExportOutcome", "ViewType",
        "parse_qualified_name", "suggest_qualified_names", "missing_views_message", "resolve_model_source",
        "canonicalize_path", "list_views_from_model", "export_table_csv_from_model",
        "export_matrix_csv_from_model", "export_views_from_model", "check_file_name_length",
        "project",
    ]

    def test_all_lists_the_fifteen_names_in_fill_order(self):
        self.assertEqual(quarve_ext.__all__, self.NAMES)
        for name in self.NAMES[4:14]:
            function = getattr(quarve_ext, name)
            self.assertEqual(function.__module__, "quarve._quarve_ext")
            self.assertIsNotNone(function.__text_signature__, name)

    def test_records_are_final_and_not_constructible(self):
        for cls in (quarve_ext.ViewRow, quarve_ext.ExportOutcome, quarve_ext.ViewType):
            self.assertEqual(cls.__module__, "quarve._quarve_ext")
            with self.assertRaises(TypeError):
                cls()
        for cls in (quarve_ext.TablesSession, quarve_ext.ViewRow, quarve_ext.ExportOutcome, quarve_ext.ViewType):
            with self.assertRaises(TypeError):
                type("Sub", (cls,), {})
        session = quarve_ext.TablesSession()
        with self.assertRaises(AttributeError):
            session.anything = 1
        self.assertEqual(str(inspect_signature(quarve_ext.TablesSession)), "(stdlib_root=None)")

    def test_view_type_members_compare_as_ints_and_are_unhashable(self):
        view_type = quarve_ext.ViewType
        cases = [
            ("Table", 0, "table"), ("Matrix", 1, "matrix"), ("EditableMatrix", 2, "editableMatrix"),
            ("HierarchicalTable", 3, "hierarchicalTable"), ("General", 4, "general"),
        ]
        for name, value, wire in cases:
            member = getattr(view_type, name)
            self.assertEqual(int(member), value)
            self.assertEqual(member, value)
            self.assertEqual(value, member)
            self.assertEqual(member.wire_name, wire)
            self.assertEqual(repr(member), "ViewType." + name)
            self.assertEqual(str(member), "ViewType." + name)
            self.assertTrue(member)
            with self.assertRaises(TypeError):
                hash(member)
            with self.assertRaises(TypeError):
                {member}
        self.assertEqual(view_type.Matrix, True)
        self.assertNotEqual(view_type.Matrix, 1.0)
        self.assertNotEqual(view_type.Matrix, "matrix")
        self.assertNotEqual(view_type.Matrix, view_type.Table)
        with self.assertRaises(TypeError):
            view_type.Table < view_type.Matrix

    def test_file_name_length_bounds(self):
        self.assertEqual(quarve_ext.check_file_name_length(16), 16)
        self.assertEqual(quarve_ext.check_file_name_length(characters=255), 255)
        for bad in (15, 256, 0):
            with self.assertRaises(ValueError) as raised:
                quarve_ext.check_file_name_length(bad)
            self.assertEqual(
                str(raised.exception),
                f"a CSV file name length must be between 16 and 255 characters, not {bad}")
        with self.assertRaises(OverflowError) as raised:
            quarve_ext.check_file_name_length(-1)
        self.assertEqual(raised.exception.__notes__, ["while processing 'characters'"])
        for wrong in (None, "16", 16.0):
            with self.assertRaises(TypeError) as raised:
                quarve_ext.check_file_name_length(wrong)
            self.assertEqual(raised.exception.__notes__, ["while processing 'characters'"])
        with self.assertRaises(TypeError):
            quarve_ext.check_file_name_length()
        with self.assertRaises(TypeError):
            quarve_ext.check_file_name_length(16, characters=16)


def inspect_signature(callable_object):
    import inspect
    return inspect.signature(callable_object)


if __name__ == "__main__":
    unittest.main()
