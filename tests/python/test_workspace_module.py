"""The embedded workspace module, imported from its source file: construction, full and
incremental builds, document changes and the diagnostics each build reports."""

import importlib.util
import os
import pathlib
import tempfile
import unittest
import warnings

import _quarve
from _quarve import core

SOURCE = pathlib.Path(__file__).resolve().parents[2] / "modeler" / "tables_module" / "workspace" / "quarve_modeler_workspace.py"


def load_module():
    spec = importlib.util.spec_from_file_location("quarve_modeler_workspace_under_test", SOURCE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


workspace_module = load_module()
Workspace, WorkspaceError = workspace_module.Workspace, workspace_module.WorkspaceError


class Files:
    """A temporary directory of `.sysml` files."""

    def __init__(self, test):
        directory = tempfile.TemporaryDirectory()
        test.addCleanup(directory.cleanup)
        self.root = pathlib.Path(directory.name)

    def write(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        return path


def messages(diagnostics):
    return {stage: [m.message for m in getattr(diagnostics, stage)] for stage in ("parser", "sema", "validation")}


def package_names(model):
    return [p.declared_name for p in model.nodes(core.Package, include_subtypes=True)]


class ConstructionTest(unittest.TestCase):
    def setUp(self):
        self.files = Files(self)

    def test_invalid_paths_are_all_listed_in_order(self):
        good = self.files.write("a.sysml", "package A;")
        missing, directory = self.files.root / "missing.sysml", self.files.root
        with self.assertRaises(ValueError) as raised:
            Workspace([missing, good, directory])
        self.assertEqual(str(raised.exception),
                         f"Files do not exist or are directories:\n`{missing}`\n`{directory}`")

    def test_something_to_build_is_required(self):
        with self.assertRaises(ValueError) as raised:
            Workspace([])
        self.assertEqual(str(raised.exception), "At least one of `paths` and `sysml_source` must be non-empty.")
        model, diagnostics = Workspace([], sysml_source="").build()
        self.assertEqual([str(d.url) for d in model.documents], ["memory://sysml_model.sysml"])

    def test_the_same_file_twice(self):
        path = self.files.write("a.sysml", "package A;")
        with self.assertRaises(WorkspaceError) as raised:
            Workspace([path, str(path)])
        self.assertEqual(str(raised.exception), f"Document already in workspace: {core.make_file_url(path)}")
        self.assertIsInstance(raised.exception, RuntimeError)

    def test_standard_library_directories(self):
        library = self.files.root / "std"
        user = self.files.write("u.sysml", "package U { part def P :> Base; }")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            _, diagnostics = Workspace([user], stdlib_dir=library).build()
        self.assertEqual(len(caught), 1)
        self.assertIn(f"points at a missing or non-directory path: {library.resolve()}; loading with an EMPTY",
                      str(caught[0].message))
        self.assertEqual(messages(diagnostics)["sema"], ["cannot resolve `Base`"])
        # The empty fallback is not kept: the directory, once made, is read by the next workspace.
        self.files.write("std/base.sysml", "part def Base;")
        model, diagnostics = Workspace([user], stdlib_dir=library).build()
        self.assertEqual(messages(diagnostics)["sema"], [])
        self.assertEqual(model.documents[-1].document_tier, core.DocumentTier.StandardLibrary)
        explicit = _quarve.Environment()
        _, diagnostics = Workspace([user], explicit, stdlib_dir=library).build()
        self.assertEqual(messages(diagnostics)["sema"], ["cannot resolve `Base`"])


class BuildTest(unittest.TestCase):
    def setUp(self):
        self.files = Files(self)
        self.a = self.files.write("a.sysml", "package A { part def Car; }")
        self.b = self.files.write("b.sysml", "package B { part car : A::Car; }")

    def test_full_build_and_unchanged_rebuild(self):
        workspace = Workspace([self.a, self.b], sysml_source="package V;")
        model, diagnostics = workspace.build()
        self.assertEqual(package_names(model), ["A", "B", "V"])
        self.assertEqual(messages(diagnostics), {"parser": [], "sema": [], "validation": []})
        first = workspace.rebuild()
        self.assertIs(workspace.rebuild(), first)

    def test_rebuild_of_a_new_workspace_is_a_full_build(self):
        model, _ = Workspace([self.a]).rebuild()
        self.assertEqual(package_names(model), ["A"])

    def test_changes_parse_again_and_keep_other_parser_diagnostics(self):
        self.files.write("a.sysml", "package A { part def Car; part x = ; }")
        workspace = Workspace([self.a, self.b])
        _, diagnostics = workspace.build()
        self.assertEqual(messages(diagnostics)["parser"], ["expected an expression, found `;`"])
        workspace.apply_change(self.b, "package B { part car : A::Car; part car; }")
        model, diagnostics = workspace.rebuild()
        # a.sysml was not parsed again, yet its parser diagnostic is still reported.
        self.assertEqual(messages(diagnostics), {"parser": ["expected an expression, found `;`"], "sema": [],
                                                 "validation": ["duplicate member name `car`"]})
        self.assertEqual(diagnostics.parser[0].line, 1)
        self.assertEqual(diagnostics.parser[0].filename, str(self.a.absolute()))
        workspace.apply_change(self.a)  # read from disk again
        _, diagnostics = workspace.rebuild()
        self.assertEqual(messages(diagnostics)["parser"], ["expected an expression, found `;`"])

    def test_remove_add_and_move(self):
        workspace = Workspace([self.a, self.b])
        workspace.build()
        workspace.remove_file(self.a)
        self.assertEqual(workspace._pending, set())
        model, diagnostics = workspace.rebuild()
        self.assertEqual(package_names(model), ["B"])
        self.assertEqual(messages(diagnostics)["sema"], ["cannot resolve `A::Car`"])
        workspace.add_file(self.a)
        with self.assertRaises(WorkspaceError):
            workspace.add_file(self.a)
        _, diagnostics = workspace.rebuild()
        self.assertEqual(messages(diagnostics)["sema"], [])
        with self.assertRaises(FileNotFoundError):
            workspace.move_file(self.a, self.files.root / "gone.sysml")
        self.assertEqual(package_names(workspace.rebuild()[0]), ["B", "A"])
        moved = self.files.write("c.sysml", "package C;")
        workspace.move_file(self.a, moved)
        self.assertEqual(package_names(workspace.rebuild()[0]), ["B", "C"])
        with self.assertRaises(WorkspaceError) as raised:
            workspace.remove_file(self.a)
        self.assertEqual(str(raised.exception), f"Document not in workspace: {self.a.resolve()}")

    def test_messages_on_one_long_line_show_their_own_bounded_excerpt(self):
        count = 2000
        path = self.files.write("long.sysml", "package P { " + " ".join(f"part a{i} : U{i};" for i in range(count))
                                + " }")
        _, diagnostics = Workspace([path]).build()
        self.assertEqual(len(diagnostics.sema), count)
        for i in (0, count // 2, count - 1):
            with self.subTest(i):
                message = diagnostics.sema[i]
                excerpt = message.full_message.split("\n")[-1].removeprefix("   | ")
                self.assertLessEqual(len(excerpt), 122)
                self.assertIn(f"part a{i} : U{i};", excerpt)
        self.assertEqual(diagnostics.sema[count // 2].full_message.split("\n")[:2], [
            f"error[unresolved-name]: cannot resolve `U{count // 2}`",
            f"  --> {path.absolute()}:1:{diagnostics.sema[count // 2].col}"])

    def test_second_full_build_parses_everything_again(self):
        workspace = Workspace([self.a])
        first, _ = workspace.build()
        second, _ = workspace.build()
        self.assertIsNot(first, second)
        self.assertEqual(package_names(second), ["A"])


if __name__ == "__main__":
    unittest.main()
