"""The module functions of `quarve._quarve_ext` over models built with the `_quarve` stand-in: listing
views with their planned file names, table and matrix export, the export of all views to a
directory, the stateless helpers, and the profiling events of a render."""

import os
import stat
import tempfile
import types
import unittest

import _bridge_probe as probe
import quarve._quarve_ext as quarve_ext
from _quarve import core
from _quarve._diagnostics import DiagnosticMessage, Diagnostics

from tables_fixtures import assert_refused_for_nul, view
from test_tables_columns import Model
from test_tables_hierarchy import vehicle_model
from test_tables_matrix import matrix_model

BOM = b"\xef\xbb\xbf"


def listed_model():
    """Views `P::A` and `P::a` over `Car`, a General view `P::G`, and a view whose name has a slash,
    a control character and 300 characters."""
    m = Model()
    b = m.b
    car = b.definition("Car", owner=m.pkg)
    views = types.SimpleNamespace(m=m, car=car)

    def table(name):
        v = m.view(name)
        b.expose(v, car)
        m.column(v, "name", m.base())
        return v

    views.upper = table("A")
    views.lower = table("a")
    views.general = view(b, "G", m.pkg)
    views.long_name = "x/y\x01" + "\u00e9" * 296
    views.long = table(views.long_name)
    return views


def export_model():
    """In order: `P::T` with one row, `P::N` (left out of the selection), `P::E` without rows, the
    General view `P::G`, and the hierarchical `P::X` that exposes two definitions (its render fails)."""
    m = Model()
    b = m.b
    car = b.definition("Car", owner=m.pkg)
    bike = b.definition("Bike", owner=m.pkg)
    for name, exposed in (("T", [car]), ("N", [car]), ("E", [])):
        v = m.view(name)
        for element in exposed:
            b.expose(v, element)
        m.column(v, "name", m.base())
    view(b, "G", m.pkg)
    failing = m.view("X", hierarchical=True)
    b.expose(failing, car)
    b.expose(failing, bike)
    return m


def names(*texts):
    return [quarve_ext.parse_qualified_name(text) for text in texts]


class ListViewsTest(unittest.TestCase):
    def test_case_clash_is_numbered_with_one_note(self):
        rows = quarve_ext.list_views_from_model(listed_model().m.model)
        by_name = {row.qualified_name: row for row in rows}
        upper, lower = by_name["P::A"], by_name["P::a"]
        self.assertEqual(upper.planned_file_name, "table-P__A.csv")
        self.assertEqual(lower.planned_file_name, "table-P__a-2.csv")
        self.assertEqual(upper.contention_note,
                         "Several views reduce to one file name: P::A takes table-P__A.csv, "
                         "P::a takes table-P__a-2.csv.")
        self.assertIsNone(lower.contention_note)
        self.assertIs(upper.view_type, quarve_ext.ViewType.Table)
        self.assertFalse(upper.hierarchical)
        self.assertIsNone(by_name["P::G"].planned_file_name)
        self.assertIs(by_name["P::G"].view_type, quarve_ext.ViewType.General)

    def test_unsafe_long_name_stays_within_both_budgets(self):
        views = listed_model()
        for limit in (16, 100, 255):
            with self.subTest(limit=limit):
                rows = quarve_ext.list_views_from_model(views.m.model, max_file_name_length=limit)
                (row,) = [row for row in rows if row.display_name == views.long_name]
                name = row.planned_file_name
                self.assertLessEqual(len(name), limit)
                self.assertLessEqual(len(name.encode()), 255)
                self.assertTrue(name.startswith("table-") and name.endswith(".csv"), name)
                self.assertNotIn("/", name)
                self.assertNotIn("\x01", name)
        rows = quarve_ext.list_views_from_model(views.m.model, 255)
        (row,) = [row for row in rows if row.display_name == views.long_name]
        self.assertEqual(row.planned_file_name, "table-P__x_y_" + "\u00e9" * 119 + ".csv")

    def test_row_repr_escapes_and_records_are_read_only(self):
        views = listed_model()
        row = [row for row in quarve_ext.list_views_from_model(views.m.model) if row.qualified_name == "P::A"][0]
        self.assertEqual(repr(row), 'ViewRow(path="P/A", qualified_name=Some("P::A"), display_name=Some("A"), '
                                    'view_type=Table, planned_file_name=Some("table-P__A.csv"))')
        with self.assertRaises(AttributeError):
            row.path = "elsewhere"
        long_row = [row for row in quarve_ext.list_views_from_model(views.m.model)
                    if row.display_name == views.long_name][0]
        self.assertIn('path="P/x/y\\u{1}\u00e9', repr(long_row))

    def test_row_repr_writes_graphic_characters_and_escapes_the_rest(self):
        cases = [
            ("combining mark", "e\u0301", "e\u0301"),
            ("combining mark first", "\u0301x", "\u0301x"),
            ("enclosing mark", "a\u20dd", "a\u20dd"),
            ("control character", "a\x7fb", "a\\u{7f}b"),
            ("format character", "a\u200bb", "a\\u{200b}b"),
            ("line separator", "a\u2028b", "a\\u{2028}b"),
            ("quote, backslash and tab", 'a"\\\t', 'a\\"\\\\\\t'),
        ]
        for label, name, shown in cases:
            with self.subTest(label):
                m = Model()
                m.view(name)
                (row,) = [row for row in quarve_ext.list_views_from_model(m.model) if row.display_name == name]
                self.assertIn(f'ViewRow(path="P/{shown}", ', repr(row))
                self.assertIn(f'display_name=Some("{shown}")', repr(row))

    def test_anonymous_and_hierarchical_views(self):
        m = Model()
        b = m.b
        car = b.definition("Car", owner=m.pkg)
        anonymous = view(b, None, m.pkg, typed_by=m.lib.table_view)
        b.expose(anonymous, car)
        m.view("H", hierarchical=True)
        rows = quarve_ext.list_views_from_model(m.model)
        anon = [row for row in rows if row.qualified_name is None][0]
        self.assertIsNone(anon.display_name)
        self.assertTrue(anon.path)
        self.assertEqual(anon.planned_file_name, "table-anonymous.csv")
        self.assertIn("qualified_name=None, display_name=None", repr(anon))
        hierarchical = [row for row in rows if row.qualified_name == "P::H"][0]
        self.assertTrue(hierarchical.hierarchical)
        self.assertEqual(hierarchical.view_type, 3)

    def test_length_is_checked_before_the_model_and_arguments_carry_notes(self):
        with self.assertRaises(ValueError):
            quarve_ext.list_views_from_model(Model().model, 15)
        with self.assertRaises(TypeError) as raised:
            quarve_ext.list_views_from_model("not a model")
        self.assertEqual(raised.exception.__notes__, ["while processing 'model'"])
        self.assertIn("is not an instance of", str(raised.exception))


class FileNamePlanTest(unittest.TestCase):
    def plan(self, *views, limit=100):
        """The planned names and notes of views given as (name, hierarchical-or-matrix kind)."""
        m = Model()
        for name, kind in views:
            if kind == "matrix":
                view(m.b, name, m.pkg, typed_by=m.lib.matrix_view)
            else:
                m.view(name, hierarchical=kind == "hierarchical")
        rows = quarve_ext.list_views_from_model(m.model, limit)
        return [(row.planned_file_name, row.contention_note) for row in rows]

    def test_numbering_follows_the_sorted_names(self):
        planned = self.plan(("x", "table"), ("X", "table"), ("X-2", "table"))
        self.assertEqual([name for name, _ in planned], ["table-P__x-3.csv", "table-P__X.csv", "table-P__X-2.csv"])
        self.assertEqual([note for _, note in planned], [
            None, "Several views reduce to one file name: P::X takes table-P__X.csv, P::x takes table-P__x-3.csv.",
            None])

    def test_names_that_sanitise_alike_and_kinds_apart(self):
        planned = self.plan(("X.", "table"), ("X:", "hierarchical"), ("X_", "table"), ("X.", "matrix"))
        self.assertEqual([name for name, _ in planned],
                         ["table-P__X_.csv", "table-P__X_-2.csv", "table-P__X_-3.csv", "matrix-P__X_.csv"])
        self.assertEqual(planned[0][1], "Several views reduce to one file name: P::'X.' takes table-P__X_.csv, "
                                        "P::'X:' takes table-P__X_-2.csv, P::X_ takes table-P__X_-3.csv.")
        self.assertIsNone(planned[3][1])

    def test_stem_is_cut_to_the_character_limit(self):
        ((name, _),) = self.plan(("a" * 200, "table"))
        self.assertEqual(name, "table-P__" + "a" * 87 + ".csv")
        self.assertEqual(len(name), 100)


class SupportRoutinesTest(unittest.TestCase):
    class Texted(Diagnostics):
        def __str__(self):
            return "3 problems"

    def message(self, text, severity=core.DiagnosticSeverity.Error, filename=None):
        return DiagnosticMessage(filename=filename, line=1, col=1, severity=severity, code="E", message=text,
                                 full_message=text)

    def test_soundness_gate(self):
        with tempfile.TemporaryDirectory() as directory:
            exempt = os.path.realpath(os.path.join(directory, "a.sysml"))
            other = os.path.join(directory, "b.sysml")
            for path in (exempt, other):
                open(path, "w").close()
            warning = self.message("w", core.DiagnosticSeverity.Warning)
            info = self.message("i", core.DiagnosticSeverity.Information)
            validation = self.message("v", filename=exempt)
            cases = [
                ("information only passes", [], [info], [], [], 0, (True, [])),
                ("a warning blocks", [], [warning], [], [], 0, (False, 1, 0)),
                ("exempt validation error passes", [], [], [validation], [exempt], 0, (True, ["v"])),
                ("parser error of the exempt file blocks", [self.message("p", filename=exempt)], [], [validation],
                 [exempt], 0, (False, 1, 1)),
                ("other file blocks", [], [], [self.message("o", filename=other)], [exempt], 0, (False, 1, 0)),
                ("scope all blocks", [], [], [validation], [exempt], 2, (False, 1, 0)),
                ("no file blocks", [], [], [self.message("n")], [exempt], 0, (False, 1, 0)),
            ]
            for label, parser, sema, checked, exempt_files, scope, expected in cases:
                with self.subTest(label):
                    diagnostics = self.Texted(parser, sema, checked)
                    passed, result, warnings = probe.support("soundness_gate", diagnostics, exempt_files, scope)
                    if expected[0]:
                        self.assertEqual((passed, result, warnings), (True, expected[1], []))
                        continue
                    self.assertFalse(passed)
                    self.assertEqual(result, "The model contains errors and cannot be rendered. Please fix the "
                                             "following issues and reload:\n3 problems")
                    tier = "all" if scope == 2 else "project"
                    self.assertEqual(warnings, [
                        f"quarve_modeler_py::tables::soundness: model failed tiered soundness gate ({expected[1]} "
                        f"blocking, {expected[2]} non-blocking, tier {tier}); diagnostics:\n3 problems"])

    def test_soundness_gate_fails_on_what_it_cannot_read(self):
        error = self.message("e")
        without_sema = self.Texted([], [], [])
        del without_sema.sema
        not_a_list = self.Texted([], [], [])
        not_a_list.validation = 5
        plain_severity = self.message("s")
        plain_severity.severity = "error"
        cases = [
            ("an item that is not a diagnostic", self.Texted([], [error, "not a diagnostic"], []), TypeError),
            ("a list that is missing", without_sema, AttributeError),
            ("a list that is not a sequence", not_a_list, TypeError),
            ("a severity that is not a member", self.Texted([plain_severity], [], []), ValueError),
        ]
        for label, diagnostics, raised in cases:
            with self.subTest(label):
                with self.assertRaises(raised):
                    probe.support("soundness_gate", diagnostics, [], 0)

    def test_unique_node_path(self):
        leaf = ("leaf", "k", [])
        cases = [
            ("one leaf", [("root", None, [("mid", None, [leaf])])], "k", ["root", "mid", "leaf"]),
            ("no match", [("root", None, [leaf])], "x", None),
            ("root and descendant", [("root", "k", [leaf])], "k", "ambiguous"),
            ("two roots", [("a", None, [leaf]), ("b", "k", [])], "k", "ambiguous"),
        ]
        for label, roots, key, expected in cases:
            with self.subTest(label):
                self.assertEqual(probe.support("unique_node_path", roots, key), expected)


class ExportViewsTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.dir = self.directory.name

    def test_outcomes_stop_at_the_first_error(self):
        m = export_model()
        kept = os.path.join(self.dir, "table-P__T.csv")
        with open(kept, "wb") as f:
            f.write(b"old")
        os.chmod(kept, 0o640)
        outcomes, available = quarve_ext.export_views_from_model(
            m.model, self.dir, names("P::T", "P::E", "P::G", "P::X"), bom=True)
        summary = [(str(o.qualified_name), o.view_type, o.written_file_name, o.skip_reason, type(o.error).__name__)
                   for o in outcomes]
        self.assertEqual(summary, [
            ("P::T", quarve_ext.ViewType.Table, "table-P__T.csv", None, "NoneType"),
            ("P::N", quarve_ext.ViewType.Table, None, "not_selected", "NoneType"),
            ("P::E", quarve_ext.ViewType.Table, None, "empty", "NoneType"),
            ("P::G", quarve_ext.ViewType.General, None, "not_a_grid_view", "NoneType"),
            ("P::X", quarve_ext.ViewType.HierarchicalTable, "table-P__X.csv", None, "RuntimeError"),
        ])
        self.assertEqual(str(outcomes[-1].error),
                         'HierarchicalTableView "P::X" must expose exactly one Definition; got 2.')
        self.assertEqual([o.display_name for o in outcomes], ["T", "N", "E", "G", "X"])
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), BOM + b"name\r\nP::Car\r\n")
        self.assertEqual(stat.S_IMODE(os.stat(kept).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["table-P__T.csv"])
        self.assertEqual([str(name) for name in available], ["P::T", "P::N", "P::E"])

    def test_interruptions_are_raised_not_kept(self):
        for raised, kept in ((KeyboardInterrupt, False), (SystemExit, False), (LookupError, True)):
            with self.subTest(raised.__name__):
                m = export_model()
                car = m.pkg.get_member("Car")

                class Interrupting(type(car)):
                    @property
                    def qualified_name(self):
                        raise raised("stop")

                car.__class__ = Interrupting
                if kept:
                    outcomes, _ = quarve_ext.export_views_from_model(m.model, self.dir)
                    self.assertIsInstance(outcomes[-1].error, raised)
                    continue
                with self.assertRaises(raised):
                    quarve_ext.export_views_from_model(m.model, self.dir)
                self.assertEqual(os.listdir(self.dir), [])

    def test_without_selection_every_view_is_tried_and_names_stay_apart(self):
        views = listed_model()
        outcomes, _ = quarve_ext.export_views_from_model(views.m.model, self.dir, [])
        written = sorted(o.written_file_name for o in outcomes if o.written_file_name)
        self.assertEqual(sorted(os.listdir(self.dir)), written)
        self.assertIn("table-P__a-2.csv", written)
        with open(os.path.join(self.dir, "table-P__A.csv"), "rb") as f:
            self.assertFalse(f.read().startswith(BOM))

    def test_missing_directory_fails_the_first_write(self):
        m = export_model()
        missing = os.path.join(self.dir, "missing")
        outcomes, _ = quarve_ext.export_views_from_model(m.model, missing)
        self.assertEqual(len(outcomes), 1)
        error = outcomes[0].error
        self.assertIsInstance(error, FileNotFoundError)
        self.assertEqual(error.filename, os.path.join(missing, "table-P__T.csv"))
        self.assertFalse(error.strerror.endswith(")"), error.strerror)
        self.assertEqual(outcomes[0].written_file_name, "table-P__T.csv")

    def test_refusals_before_any_view(self):
        m = export_model()
        with self.assertRaises(ValueError):
            quarve_ext.export_views_from_model(m.model, self.dir, max_file_name_length=300)
        with self.assertRaises(TypeError) as raised:
            quarve_ext.export_views_from_model(m.model, self.dir, ["P::T"])
        self.assertEqual(raised.exception.__notes__, ["while processing 'qualified_names'"])
        with self.assertRaises(TypeError):
            quarve_ext.export_views_from_model(m.model, self.dir, bom=1)
        self.assertEqual(os.listdir(self.dir), [])


class TableAndMatrixExportTest(unittest.TestCase):
    def test_table_text_and_failures(self):
        m = export_model()
        self.assertEqual(quarve_ext.export_table_csv_from_model(m.model, "P/T"), "name\r\nP::Car\r\n")
        self.assertIsNone(quarve_ext.export_table_csv_from_model(model=m.model, view_path="P/E"))
        with self.assertRaisesRegex(RuntimeError, "^The view could not be found in the model"):
            quarve_ext.export_table_csv_from_model(m.model, "P/nothing")
        with self.assertRaises(TypeError):
            quarve_ext.export_table_csv_from_model(m.model, "P/T", 1)
        from _quarve.builder import ModelBuilder
        bare = ModelBuilder()
        bare.document("file:///m.sysml")
        bare.package("P")
        with self.assertRaises(RuntimeError) as raised:
            quarve_ext.export_table_csv_from_model(bare.build(), "P/T")
        self.assertEqual(str(raised.exception), "internal error: QuarveViews standard library not found")

    def test_hierarchical_table_text(self):
        r = vehicle_model()
        text = quarve_ext.export_table_csv_from_model(r.m.model, str(r.view.path), hierarchical=True)
        self.assertEqual(text.splitlines()[0], "Level,hierarchicalColumn,name")

    def test_matrix_file(self):
        m = matrix_model()
        with tempfile.TemporaryDirectory() as directory:
            target = os.path.join(directory, "m.csv")
            self.assertTrue(quarve_ext.export_matrix_csv_from_model(m.model, m.path, target, bom=True))
            with open(target, "rb") as f:
                self.assertTrue(f.read().startswith(BOM))
            outcomes, available = quarve_ext.export_views_from_model(m.model, directory)
            self.assertEqual([(o.view_type, o.written_file_name) for o in outcomes],
                             [(quarve_ext.ViewType.Matrix, "matrix-P__m.csv")])
            self.assertEqual([str(name) for name in available], ["P::m"])

    def test_empty_matrix_writes_nothing(self):
        m = matrix_model(row_filter_fails=True)
        with tempfile.TemporaryDirectory() as directory:
            target = os.path.join(directory, "m.csv")
            with open(target, "wb") as f:
                f.write(b"kept")
            self.assertFalse(quarve_ext.export_matrix_csv_from_model(m.model, m.path, target))
            with open(target, "rb") as f:
                self.assertEqual(f.read(), b"kept")
            outcomes, _ = quarve_ext.export_views_from_model(m.model, directory)
            self.assertEqual([(o.skip_reason, o.written_file_name) for o in outcomes], [("empty", None)])
            with self.assertRaises(FileNotFoundError) as raised:
                quarve_ext.export_matrix_csv_from_model(matrix_model().model, m.path,
                                                        os.path.join(directory, "no", "m.csv"))
            self.assertEqual(raised.exception.filename, os.path.join(directory, "no", "m.csv"))


class StatelessFunctionsTest(unittest.TestCase):
    def test_canonicalize_path(self):
        with tempfile.TemporaryDirectory() as directory:
            real = os.path.realpath(directory)
            self.assertEqual(str(quarve_ext.canonicalize_path(os.path.join(directory, "absent"))),
                             os.path.join(real, "absent"))
            link = os.path.join(directory, "link")
            os.symlink("/", link)
            self.assertEqual(str(quarve_ext.canonicalize_path(link)), os.path.join(real, "link"))
        with self.assertRaises(RuntimeError) as raised:
            quarve_ext.canonicalize_path("/")
        self.assertEqual(str(raised.exception), "path / has no file name")

    def test_qualified_names(self):
        self.assertEqual(quarve_ext.parse_qualified_name("Pkg::'a::b'").segments, ("Pkg", "a::b"))
        self.assertEqual(quarve_ext.parse_qualified_name("").segments, ())
        with self.assertRaises(ValueError) as raised:
            quarve_ext.parse_qualified_name("Pkg::a b")
        self.assertTrue(str(raised.exception).startswith("cannot read `Pkg::a b` as a qualified name: "))
        self.assertEqual(quarve_ext.suggest_qualified_names("P::Tabel", ["P::Table", "Q::Other"]), ["P::Table"])
        self.assertEqual(quarve_ext.suggest_qualified_names("P::Tabel", ["P::Table"], max=0), [])
        message = quarve_ext.missing_views_message(["P::Tabel"], ["P::Table"])
        self.assertTrue(message.startswith("Some views not found, were empty, or are not table/matrix views: "))

    def test_resolve_model_source_roots(self):
        with tempfile.TemporaryDirectory() as directory:
            previous = os.getcwd()
            os.chdir(directory)
            self.addCleanup(os.chdir, previous)
            os.mkdir("proj")
            with open("proj/a.sysml", "w") as f:
                f.write("package A;")
            with open("proj/quarve.toml", "w") as f:
                f.write('std = "lib"\n')
            with open("blank.toml", "w") as f:
                f.write('std = "  "\n')
            files, root = quarve_ext.resolve_model_source(["proj"], [], [], config="proj/quarve.toml")
            self.assertEqual([p.name for p in files], ["a.sysml"])
            self.assertEqual(str(root), "lib")
            self.assertIsNone(quarve_ext.resolve_model_source(["proj"], [], [], "blank.toml")[1])
            os.chdir("proj")
            _, root = quarve_ext.resolve_model_source(["."], [], [])
            self.assertEqual(str(root), os.path.join(os.path.realpath(os.path.join(directory, "proj")), "lib"))
            with self.assertRaises(TypeError) as raised:
                quarve_ext.resolve_model_source("a.sysml", [], [])
            self.assertEqual(raised.exception.__notes__, ["while processing 'patterns'"])


class ArgumentRefusalTest(unittest.TestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.dir = directory.name

    def test_paths_with_a_nul_are_refused_whole(self):
        m = export_model()
        matrix = matrix_model()
        cases = [
            (lambda: quarve_ext.canonicalize_path(os.path.join(self.dir, "a\0b")), "path"),
            (lambda: quarve_ext.export_views_from_model(m.model, os.path.join(self.dir, "sub\0", "..", "x")),
             "output_dir"),
            (lambda: quarve_ext.export_matrix_csv_from_model(matrix.model, matrix.path,
                                                             os.path.join(self.dir, "m\0.csv")), "output_file"),
            (lambda: quarve_ext.resolve_model_source([], [], [], config=os.path.join(self.dir, "q\0.toml")),
             "config"),
        ]
        assert_refused_for_nul(self, cases)
        self.assertEqual(os.listdir(self.dir), [])

    def test_wrong_types_name_the_expected_class(self):
        m = export_model()
        cases = [
            (lambda: quarve_ext.canonicalize_path(None), "'None' is not an instance of 'str'", "path"),
            (lambda: quarve_ext.export_views_from_model(m.model, None), "'None' is not an instance of 'str'",
             "output_dir"),
            (lambda: quarve_ext.export_table_csv_from_model(None, "P/T"), "'None' is not an instance of 'Model'",
             "model"),
            (lambda: quarve_ext.export_table_csv_from_model(m.model, "P/T", 1),
             "'int' object is not an instance of 'bool'", "hierarchical"),
            (lambda: quarve_ext.export_views_from_model(m.model, self.dir, bom="yes"),
             "'str' object is not an instance of 'bool'", "bom"),
        ]
        for call, text, argument in cases:
            with self.subTest(argument=argument):
                with self.assertRaises(TypeError) as raised:
                    call()
                self.assertEqual(str(raised.exception), text)
                self.assertEqual(raised.exception.__notes__, [f"while processing '{argument}'"])


class NonUtf8DirectoryTest(unittest.TestCase):
    """A current directory whose name is not UTF-8 is canonicalised and walked byte for byte."""

    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.here = os.path.join(os.fsencode(os.path.realpath(directory.name)), b"caf\xe9")
        os.mkdir(self.here)
        with open(os.path.join(self.here, b"a.sysml"), "w", encoding="utf-8") as f:
            f.write("package A;")
        previous = os.getcwd()
        os.chdir(self.here)
        self.addCleanup(os.chdir, previous)

    def test_canonicalize_path(self):
        for given in ("a.sysml", "absent.sysml", os.path.join("..", "caf\udce9", "a.sysml")):
            with self.subTest(given=given):
                name = os.fsencode(given).rsplit(b"/", 1)[-1]
                self.assertEqual(os.fsencode(quarve_ext.canonicalize_path(given)), os.path.join(self.here, name))

    def test_resolve_model_source(self):
        expected = [os.path.join(self.here, b"a.sysml")]
        for patterns in (["."], ["a.sysml"], ["*.sysml"], [os.path.join("..", "*", "*.sysml")]):
            with self.subTest(patterns=patterns):
                files, root = quarve_ext.resolve_model_source(patterns, [], [])
                self.assertEqual([os.fsencode(path) for path in files], expected)
                self.assertIsNone(root)
        with open(b"quarve.toml", "w", encoding="utf-8") as f:
            f.write('std = "lib"\ninclude = ["a.sysml"]\n')
        files, root = quarve_ext.resolve_model_source([], [], [])
        self.assertEqual([os.fsencode(path) for path in files], expected)
        self.assertEqual(os.fsencode(root), os.path.join(self.here, b"lib"))


def wide_model(rows):
    """A hierarchical view over `Fleet`, whose `rows` parts, each of a definition of its own, make
    one row each."""
    m = Model()
    b = m.b
    fleet = b.definition("Fleet", owner=m.pkg)
    for i in range(rows):
        b.usage(f"p{i}", owner=fleet, typed_by=b.definition(f"D{i}", owner=m.pkg))
    v = m.view("h", hierarchical=True)
    b.expose(v, fleet)
    return m, str(v.path)


class ProfilingEventsTest(unittest.TestCase):
    def fields(self, events):
        profiling = [event for event in events if event[1] == "quarve::profiling"]
        for level, _, message, fields in profiling:
            self.assertEqual((level, message), (2, ""))
            self.assertIsInstance(fields["ms"], float)
        return [(fields["stage"], fields.get("count")) for *_, fields in profiling]

    def test_table_render_stages(self):
        m = export_model()
        text, events = probe.render("profiled_render", m.model, "P/T", False)
        self.assertEqual(text, "name\r\nP::Car\r\n")
        self.assertEqual(self.fields(events), [
            ("find_view", None), ("collect_exposed", 1), ("filter", 1), ("resolve_columns", 1), ("render_rows", 1)])

    def test_hierarchical_render_stages(self):
        r = vehicle_model()
        _, events = probe.render("profiled_render", r.m.model, str(r.view.path), True)
        self.assertEqual(self.fields(events), [
            ("collect_root", None), ("build_feature_tree", 2), ("plan_pass", 2), ("render_rows", 3),
            ("render_build_rows", 3), ("render_stream_send", 3)])

    def test_hierarchical_render_reports_running_totals_every_thousand_rows(self):
        cases = [(999, []), (1000, [1000]), (2001, [1000, 2000])]
        for rows, progress in cases:
            with self.subTest(rows=rows):
                m, path = wide_model(rows)
                text, events = probe.render("profiled_render", m.model, path, True)
                self.assertEqual(text.count("\r\n"), rows + 1)
                stages = [stage for stage in self.fields(events) if stage[0].startswith("render_")]
                self.assertEqual(stages, [
                    *[(stage, count) for count in progress for stage in ("render_build_rows", "render_stream_send")],
                    ("render_rows", rows), ("render_build_rows", rows), ("render_stream_send", rows)])
                # Totals that run on: each report of a stage holds at least the time of the one before.
                for stage in ("render_build_rows", "render_stream_send"):
                    ms = [fields["ms"] for *_, fields in events if fields.get("stage") == stage]
                    self.assertEqual(ms, sorted(ms), stage)


if __name__ == "__main__":
    unittest.main()
