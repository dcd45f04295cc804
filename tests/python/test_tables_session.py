"""`TablesSession` over `.sysml` files: one build re-used while the files' contents stay the same,
the strict soundness gate, concurrent callers, and the embedded workspace module."""

import os
import pathlib
import sys
import tempfile
import threading
import unittest
import warnings

import _quarve
from _quarve import core
from quarve import _quarve_ext as ext

from tables_fixtures import assert_refused_for_nul

LIBRARY = pathlib.Path(_quarve.__file__).resolve().parent / "QuarveViews.sysml"
VIRTUAL_PACKAGE = "package '__quarve_virtual_test_namespace_';"

MODEL = """package Demo {
    import QuarveViews::*;
    import QuarveViews::TableViewDefinitions::*;
    part def Car { attribute mass = 1200; }
    part sports : Car { attribute :>> mass = 900; }
    part family : Car;
    view cars : TableView {
        expose Demo::*;
        filter @Car;
        view carName :> columnViews { attribute :>> featureRepresentation = ColRep::name; }
        view carMass :> columnViews {
            ref :>> columnFeature = QV::NamedUsage(baseViewElement, "mass", QV::NameType::name,
                                                   QV::UsageKind::attributeUsage);
            attribute :>> featureRepresentation = ColRep::featureValue;
        }
    }
    view nothing : TableView { view carName :> columnViews; }
    part def Engine { part piston : Piston; }
    part def Piston;
    part def Vehicle { part engine : Engine; }
    view tree : HierarchicalTableView {
        expose Demo::Vehicle;
        view partName :> columnViews { ref :>> columnFeature = baseViewElement; }
    }
}
"""

MATRIX = """package M {
    import QuarveViews::*;
    import QuarveViews::MatrixViewDefinitions::*;
    part def Block;
    part a : Block;
    part b : Block;
    connect a to b;
    view links : MatrixView {
        view :>> rowView { expose M::*; filter @Block; }
        view :>> columnView { expose M::*; filter @Block; }
        view :>> cellView { expose M::*; }
    }
}
"""

GATE_SENTENCE = "The model contains errors and cannot be rendered. Please fix the following issues and reload:"


class BuildCounter:
    """Counts runs of the stand-in's analysis pipeline (one per model build) and can run a hook
    inside each, while the session holds its lock."""

    def __init__(self, test):
        self.count = 0
        self.hook = None
        original = core.Pipeline.execute

        def counting(pipeline, schedule):
            self.count += 1
            if self.hook is not None:
                self.hook()
            return original(pipeline, schedule)

        core.Pipeline.execute = counting
        test.addCleanup(setattr, core.Pipeline, "execute", original)


class BytesPath:
    """A path-like object whose path is bytes."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


class SessionFixture(unittest.TestCase):
    """A session over the demo model and the view library, counting builds."""

    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.root = pathlib.Path(directory.name)
        self.model = self.write("model.sysml", MODEL)
        self.files = [self.model, LIBRARY]
        self.builds = BuildCounter(self)
        self.session = ext.TablesSession()

    def write(self, name, text):
        path = self.root / name
        path.write_text(text, encoding="utf-8")
        return path

    def export(self, view="Demo/cars", files=None):
        return self.session.export_table_csv(files if files is not None else self.files, view)


class SessionTest(SessionFixture):
    def test_one_build_re_used_until_the_bytes_change(self):
        first = self.export()
        self.assertIn("sports", first)
        self.assertEqual(self.builds.count, 1)
        # The same files in another order, one twice, and through a relative spelling.
        relative = os.path.relpath(self.model)
        self.assertEqual(self.export(files=[str(LIBRARY), relative, self.model]), first)
        self.assertEqual(self.builds.count, 1)
        stat = os.stat(self.model)
        os.utime(self.model, ns=(stat.st_atime_ns, stat.st_mtime_ns + 5_000_000_000))
        self.assertEqual(self.export(), first)
        self.assertEqual(self.export(), first)
        self.assertEqual(self.builds.count, 1)
        self.write("model.sysml", MODEL.replace("900", "950"))
        changed = self.export()
        self.assertEqual(self.builds.count, 2)
        self.assertIn("950", changed)
        self.assertNotIn("950", first)

    def test_a_same_size_edit_is_seen_though_its_modification_time_is_put_back(self):
        """`cp -p` and `touch -d` write in place and set the time back; `rsync -t` renames a new
        file in. The same bytes written back cost a digest and no build."""
        self.assertIn("sports,900", self.export())
        rows = [
            ("same bytes in place", MODEL, self.rewrite_in_place, None),
            ("one byte in place", MODEL.replace("900", "901"), self.rewrite_in_place, "901"),
            ("one byte, renamed in", MODEL.replace("900", "902"), self.rename_in, "902"),
        ]
        for row, text, rewrite, shown in rows:
            with self.subTest(row=row):
                builds = self.builds.count
                before = os.stat(self.model)
                self.wait_for_a_later_change_time(before)
                rewrite(text)
                os.utime(self.model, ns=(before.st_atime_ns, before.st_mtime_ns))
                after = os.stat(self.model)
                self.assertEqual((after.st_size, after.st_mtime_ns), (before.st_size, before.st_mtime_ns))
                csv = self.export()
                self.assertEqual(self.builds.count, builds + (shown is not None))
                self.assertIn(f"sports,{shown or 900}", csv)

    def rewrite_in_place(self, text):
        with open(self.model, "r+b") as f:
            f.write(text.encode("utf-8"))

    def rename_in(self, text):
        self.write("model.sysml.new", text).replace(self.model)

    def wait_for_a_later_change_time(self, status):
        """Until the file system dates a change after the model's last one: an edit then always
        gets a change time of its own, however coarse the file system's clock."""
        probe = self.root / "probe"
        while True:
            probe.write_bytes(b"")
            if os.stat(probe).st_ctime_ns > status.st_ctime_ns:
                return

    def test_the_csv_is_the_module_function_s_for_the_same_model(self):
        import quarve_modeler_workspace

        text = self.export()
        model, _ = quarve_modeler_workspace.Workspace(self.files, sysml_source=VIRTUAL_PACKAGE,
                                                      attach_comments=True).build()
        self.assertEqual(ext.export_table_csv_from_model(model, "Demo/cars"), text)

    def test_workspace_module_is_importable_after_the_first_build(self):
        self.export()
        import quarve_modeler_workspace

        self.assertIs(sys.modules["quarve_modeler_workspace"], quarve_modeler_workspace)
        self.assertEqual(quarve_modeler_workspace.__file__, "quarve_modeler_workspace.py")
        self.assertTrue(issubclass(quarve_modeler_workspace.WorkspaceError, RuntimeError))

    def test_hierarchical_views(self):
        self.assertEqual(self.session.export_table_csv(self.files, "Demo/tree", hierarchical=True),
                         "Level,hierarchicalColumn,partName\r\n0,Demo::Engine,Demo::Engine\r\n"
                         "1,Demo::Piston,Demo::Piston\r\n")

    def test_standard_library_root(self):
        std = self.root / "std"
        std.mkdir()
        (std / "QuarveViews.sysml").write_text(LIBRARY.read_text(encoding="utf-8"), encoding="utf-8")
        with_library = ext.TablesSession(stdlib_root=std)
        self.assertEqual(with_library.export_table_csv([self.model], "Demo/cars"), self.export())
        odd = os.path.join(os.fsencode(self.root), b"std\xff")
        os.symlink(std, odd)
        # Whatever the path protocol takes, names that are not UTF-8 included.
        for root in (str(std), os.fsencode(std), BytesPath(os.fsencode(std)), odd, BytesPath(odd)):
            with self.subTest(root=root):
                self.assertEqual(ext.TablesSession(stdlib_root=root).export_table_csv([self.model], "Demo/cars"),
                                 self.export())
        missing = ext.TablesSession(self.root / "none")
        with warnings.catch_warnings(record=True) as caught, self.assertRaises(RuntimeError) as raised:
            warnings.simplefilter("always")
            missing.export_table_csv([self.model], "Demo/cars")
        self.assertIn("cannot resolve `TableView`", str(raised.exception))
        self.assertIn("loading with an EMPTY standard library", str(caught[0].message))

    def test_views_without_rows_give_nothing(self):
        self.assertIsNone(self.export("Demo/nothing"))
        target = self.root / "out.csv"
        self.assertFalse(self.session.export_table_csv_to_file(self.files, "Demo/nothing", target))
        self.assertFalse(target.exists())
        self.assertTrue(self.session.export_table_csv_to_file(self.files, "Demo/cars", target, bom=True))
        self.assertEqual(target.read_bytes(), b"\xef\xbb\xbf" + self.export().encode())

    def test_list_views_applies_no_gate(self):
        self.write("model.sysml", MODEL.replace("part family : Car;", "part family : Missing;"))
        rows = self.session.list_views(self.files)
        self.assertEqual([(row.path, row.hierarchical) for row in rows],
                         [("Demo/cars", False), ("Demo/nothing", False), ("Demo/tree", True)])
        with self.assertRaises(RuntimeError) as raised:
            self.export()
        self.assertTrue(str(raised.exception).startswith(GATE_SENTENCE + "\n"))
        self.assertEqual(self.builds.count, 1)

    def test_paths_with_a_nul_are_refused_whole(self):
        cases = [
            (lambda: ext.TablesSession(stdlib_root=os.fsencode(self.root) + b"/std\0/.."), "stdlib_root"),
            (lambda: ext.TablesSession(stdlib_root=BytesPath(b"std\0")), "stdlib_root"),
            (lambda: self.session.list_views([self.model, str(self.model) + "\0.sysml"]), "paths"),
            (lambda: self.session.export_table_csv_to_file(self.files, "Demo/cars", str(self.root / "out\0.csv")),
             "output_file"),
        ]
        assert_refused_for_nul(self, cases)
        self.assertEqual(self.builds.count, 0)

    def test_argument_errors_come_before_any_work(self):
        for length in (15, 256):
            with self.assertRaises(ValueError):
                self.session.list_views(self.files, length)
        self.assertEqual(len(self.session.list_views([str(f) for f in self.files], 16)), 3)
        with self.assertRaises(TypeError):
            self.session.list_views(str(self.model))
        with self.assertRaises(TypeError):
            self.session.export_table_csv(self.files, "Demo/cars", hierarchical=1)

    def test_exceptions_show_outside_texts_with_control_characters_escaped(self):
        # A file name carries ESC, BEL, CR, DEL and a C1 control; a model's comment, shown in the
        # gate's diagnostics, all but the CR (which would end its line).
        missing = self.root / "a\x1b]0;PWN\x07\r\x7f\x9b.sysml"
        broken = self.write("broken.sysml", MODEL.replace("part family : Car;",
                                                          "part family : Missing; // \x1b]0;PWN\x07 \x9b\x7f"))
        cases = [
            (lambda: self.session.list_views(self.files + [missing]), ValueError,
             f"Files do not exist or are directories:\n`{self.root}/"
             "a\\u{1b}]0;PWN\\u{7}\\r\\u{7f}\\u{9b}.sysml`"),
            (lambda: self.session.export_table_csv([broken, LIBRARY], "Demo/cars"), RuntimeError,
             "part family : Missing; // \\u{1b}]0;PWN\\u{7} \\u{9b}\\u{7f}"),
        ]
        for call, kind, text in cases:
            with self.subTest(kind=kind.__name__), self.assertRaises(kind) as raised:
                call()
            message = str(raised.exception)
            self.assertIn(text, message)
            self.assertFalse(any(c in message for c in "\x1b\x07\r\x7f\x9b"), repr(message))

    def test_a_failed_build_keeps_the_earlier_model(self):
        first = self.export()
        missing = self.root / "missing.sysml"
        with self.assertRaises(ValueError) as raised:
            self.export(files=self.files + [missing])
        self.assertIn(f"`{missing}`", str(raised.exception))
        # The earlier files, unchanged, re-use the model that stayed cached.
        self.assertEqual(self.export(), first)
        with self.assertRaises(RuntimeError):
            self.export("Demo/none")
        self.assertEqual(self.export(), first)
        self.assertEqual(self.builds.count, 1)
        missing.write_text("package Later;", encoding="utf-8")
        self.assertEqual(self.export(files=self.files + [missing]), first)
        self.assertEqual(self.builds.count, 2)


class GateTest(SessionFixture):
    def test_blocking_errors_are_refused_with_the_diagnostics(self):
        self.write("model.sysml", MODEL.replace("part family : Car;", "part family : Missing;"))
        with self.assertRaises(RuntimeError) as raised:
            self.export()
        message = str(raised.exception)
        self.assertTrue(message.startswith(GATE_SENTENCE + "\n"), message)
        self.assertIn("cannot resolve `Missing`", message)
        self.assertIn(f"--> {self.model}:6:19", message)

    def test_warnings_block_too(self):
        # The session's gate blocks every error and every warning.
        self.write("model.sysml", MODEL.replace("part family : Car;", "part family : Car; part family : Car;"))
        with self.assertRaises(RuntimeError) as raised:
            self.export()
        self.assertIn("warning[duplicate-name]: duplicate member name `family`", str(raised.exception))


class ConcurrencyTest(SessionFixture):
    def test_two_threads_share_one_build(self):
        results, errors = [], []

        def export():
            try:
                results.append(self.export())
            except Exception as error:  # reported by the assertion below
                errors.append(error)

        threads = [threading.Thread(target=export) for _ in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(errors, [])
        self.assertEqual(len(results), 2)
        self.assertEqual(results[0], results[1])
        self.assertEqual(self.builds.count, 1)

    def test_a_call_from_inside_a_build_is_refused(self):
        refused = []

        def call_again():
            self.builds.hook = None
            try:
                self.session.list_views(self.files)
            except RuntimeError as error:
                refused.append(str(error))

        self.builds.hook = call_again
        self.assertIn("sports", self.export())
        self.assertEqual(refused, ["TablesSession was called again from inside one of its own calls on the same thread"])


class MatrixTest(SessionFixture):
    def test_matrix_files_and_the_cache_across_a_rebuild(self):
        files = [self.write("matrix.sysml", MATRIX), LIBRARY]
        plain, marked = self.root / "plain.csv", self.root / "marked.csv"
        self.assertTrue(self.session.export_matrix_csv(files, "M/links", plain))
        self.assertTrue(self.session.export_matrix_csv(files, "M/links", marked, bom=True))
        self.assertEqual(marked.read_bytes(), b"\xef\xbb\xbf" + plain.read_bytes())
        self.assertIn("a,✔,,✔", plain.read_text(encoding="utf-8"))
        self.write("matrix.sysml", MATRIX.replace("connect a to b;", ""))
        self.assertTrue(self.session.export_matrix_csv(files, "M/links", plain))
        self.assertNotIn("a,✔,,✔", plain.read_text(encoding="utf-8"))
        self.assertEqual(self.builds.count, 2)


class ProfilingTest(SessionFixture):
    def test_one_model_build_event_per_build(self):
        import _bridge_probe as probe

        events = probe.session("acquire_events", [str(f) for f in self.files], 3)
        self.assertEqual(len(events), 1)
        target, fields = events[0]
        self.assertEqual(target, "quarve::profiling")
        self.assertEqual((fields["stage"], fields["count"]), ("model_build", 2))
        self.assertIsInstance(fields["ms"], float)
        self.assertGreaterEqual(fields["ms"], 0.0)


class DigestTimingTest(SessionFixture):
    def test_a_file_changed_during_the_build_is_seen_on_the_next_call(self):
        def change_while_building():
            self.builds.hook = None
            self.write("model.sysml", MODEL.replace("900", "975"))

        self.builds.hook = change_while_building
        self.assertNotIn("975", self.export())
        self.assertIn("975", self.export())
        self.assertEqual(self.builds.count, 2)


if __name__ == "__main__":
    unittest.main()
