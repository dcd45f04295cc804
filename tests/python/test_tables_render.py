"""The table path: the CSV dialect, the formula guard and the byte-order mark, the table sink,
flat table views rendered to CSV text, the cell value texts and the attribute checks behind them."""

import collections
import os
import pathlib
import re
import stat
import sys
import tempfile
import types
import unittest

import _bridge_probe as probe
from _quarve import core
from _quarve.builder import ModelBuilder

from tables_fixtures import add_trial_support, add_view_library, run_on_small_stack, view
from test_tables_columns import COL_REPS, Model

STANDIN = str(pathlib.Path(core.__file__).resolve().parents[2])

REP = {name: code for code, name in enumerate(COL_REPS)}
SINGLE, MULTI, UNKNOWN = range(3)


class CsvDialectTest(unittest.TestCase):
    def test_records(self):
        cases = [
            ("plain fields", [["a", "b"], ["1", "2"]], b"a,b\r\n1,2\r\n"),
            ("comma and quotes", [['x,y', 'say "hi"']], b'"x,y","say ""hi"""\r\n'),
            ("line breaks", [["a\nb", "c\rd"]], b'"a\nb","c\rd"\r\n'),
            ("one empty field", [["h"], [""]], b'h\r\n""\r\n'),
            ("empty fields beside others", [["a", "b", "c"], ["", "x", ""]], b"a,b,c\r\n,x,\r\n"),
            ("no field", [[]], b'""\r\n'),
            ("non-ASCII as UTF-8", [["Größe"]], "Größe\r\n".encode()),
        ]
        for label, records, expected in cases:
            with self.subTest(label):
                self.assertEqual(probe.render("write_records", records), (expected, None))

    def test_record_of_another_width_is_refused_without_its_end(self):
        out, error = probe.render("write_records", [["a", "b"], ["c"], ["d", "e"]])
        self.assertEqual(error, "CSV error: found record with 1 fields, but the previous record has 2 fields")
        self.assertEqual(out, b"a,b\r\ncd,e\r\n")

    def test_output_larger_than_the_buffer_stays_in_order(self):
        big = "x" * 20000
        out, error = probe.render("write_records", [["a"], [big], ["b"]] * 3)
        self.assertIsNone(error)
        self.assertEqual(out, f"a\r\n{big}\r\nb\r\n".encode() * 3)

    def test_formula_guard(self):
        guarded = ["=SUM(A1)", "-5", "@x", "+1", "\tx", "\nx", "\rx"]
        unchanged = [" =SUM(A1)", "a=b", "", "5-", "'=x", "é=x"]
        for text in guarded:
            with self.subTest(text=text):
                self.assertEqual(probe.render("guard", text), "'" + text)
        for text in unchanged:
            with self.subTest(text=text):
                self.assertEqual(probe.render("guard", text), text)

    def test_byte_order_mark(self):
        self.assertEqual(probe.render("file_bytes", "a,b\r\n", True), b"\xef\xbb\xbfa,b\r\n")
        self.assertEqual(probe.render("file_bytes", "a,b\r\n", False), b"a,b\r\n")


class TableSinkTest(unittest.TestCase):
    def test_header_and_rows(self):
        text = probe.render("sink_text", ["a", "b", "c"], {"a": "+A", "c": "C"}, False,
                            [(0, {"a": "=1", "b": "x,y", "c": "\nz"}), (0, {"b": "only b"})])
        self.assertEqual(text, "'+A,b,C\r\n'=1,\"x,y\",\"'\nz\"\r\n,only b,\r\n")

    def test_level_column_is_not_guarded(self):
        text = probe.render("sink_text", ["-c"], {}, True, [(0, {"-c": "-v"}), (2, {})])
        self.assertEqual(text, "Level,'-c\r\n0,'-v\r\n2,\r\n")

    def test_one_column_with_an_empty_cell(self):
        self.assertEqual(probe.render("sink_text", ["c"], {}, False, [(0, {"c": ""})]), 'c\r\n""\r\n')

    def test_no_rows_or_no_columns_give_no_text(self):
        self.assertIsNone(probe.render("sink_text", ["a", "b"], {}, False, []))
        self.assertIsNone(probe.render("sink_text", [], {}, False, [(0, {})]))

    def test_invalid_utf8_is_an_internal_error(self):
        cases = [(b"ab\xffc", "invalid utf-8 sequence of 1 bytes from index 5"),
                 (b"\xf0\x9f\x98", "invalid utf-8 sequence of 3 bytes from index 3"),
                 (b"\xe2\x28\xa1", "invalid utf-8 sequence of 1 bytes from index 3"),
                 (b"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 3")]
        for cell, description in cases:
            with self.subTest(cell=cell):
                with self.assertRaises(RuntimeError) as raised:
                    probe.render("sink_text", ["c"], {}, False, [(0, {"c": cell})])
                self.assertEqual(str(raised.exception), f"internal error: CSV is not valid UTF-8: {description}")


class StagedFileTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def leftovers(self):
        return [n for n in os.listdir(self.dir.name) if n.startswith(".quarve-grid-")]

    def test_names(self):
        first, second = (probe.render("staged_temp_file_name") for _ in range(2))
        pattern = re.compile(rf"\.quarve-grid-{os.getpid()}-(\d+)-(\d+)\.csv\.tmp")
        first_counter, second_counter = (int(pattern.fullmatch(n).group(2)) for n in (first, second))
        self.assertEqual(second_counter, first_counter + 1)

    def test_new_and_replaced_targets(self):
        umask = os.umask(0o022)
        os.umask(umask)
        new = os.path.join(self.dir.name, "new.csv")
        self.assertIsNone(probe.render("write_file_staged", new, b"\xef\xbb\xbfa\r\n"))
        with open(new, "rb") as f:
            self.assertEqual(f.read(), b"\xef\xbb\xbfa\r\n")
        self.assertEqual(stat.S_IMODE(os.stat(new).st_mode), 0o666 & ~umask)

        private = os.path.join(self.dir.name, "private.csv")
        with open(private, "w") as f:
            f.write("old contents that are longer")
        os.chmod(private, 0o600)
        big = b"x" * 100000
        self.assertIsNone(probe.render("write_file_staged", private, big))
        with open(private, "rb") as f:
            self.assertEqual(f.read(), big)
        self.assertEqual(stat.S_IMODE(os.stat(private).st_mode), 0o600)
        self.assertEqual(self.leftovers(), [])

    def test_target_without_directory_part(self):
        previous = os.getcwd()
        os.chdir(self.dir.name)
        self.addCleanup(os.chdir, previous)
        self.assertIsNone(probe.render("write_file_staged", "plain.csv", b"a"))
        self.assertEqual(sorted(os.listdir(".")), ["plain.csv"])

    def test_failed_rename_leaves_no_temporary_file(self):
        target = os.path.join(self.dir.name, "taken")
        os.mkdir(target)
        os.mkdir(os.path.join(target, "inside"))
        error = probe.render("write_file_staged", target, b"a")
        self.assertIsNotNone(error)
        self.assertEqual(self.leftovers(), [])
        self.assertEqual(os.listdir(target), ["inside"])


def render_model():
    """A package `Cars` of elements shown by the view `P::v` with five columns."""
    m = Model()
    b = m.b
    cars = b.package("Cars", owner=m.pkg)
    car = b.definition("Car", owner=cars)
    mass = b.usage("mass", cls=core.AttributeUsage, owner=car)
    b.value(mass, b.literal(1500))
    b.documentation(car, 'A "car", or a cart')
    wheel = b.usage("wheel", owner=cars, typed_by=car)
    b.usage("=formula", owner=cars)
    v = m.view()
    b.expose(v, cars, members=True)
    m.column(v, "name", m.base(), featureRepresentation=m.member(m.lib.rep["name"]))
    m.column(v, "owner", m.call("Owner", m.base()))
    m.column(v, "doc", m.base(), featureRepresentation=m.member(m.lib.rep["documentation"]))
    # A legacy column shows its defaultValue where its chain does not apply.
    mass_column = m.column(v, "mass", defaultValue=b.literal("-"))
    b.attribute(mass_column, "featureToRender", m.member(m.lib.ct["attributeValue"]))
    b.attribute(mass_column, "attributeName", b.literal("mass"))
    return types.SimpleNamespace(m=m, b=b, view=v, cars=cars, car=car, wheel=wheel)


def render(m, view):
    return probe.render("render", m.model, str(view.path))


class RenderTableViewTest(unittest.TestCase):
    def test_exact_csv(self):
        r = render_model()
        text, notes = render(r.m, r.view)
        self.assertEqual(text, 'name,owner,doc,mass\r\n'
                               'Car,P::Cars,"A ""car"", or a cart",1500\r\n'
                               "wheel,P::Cars,,'-\r\n"
                               "'=formula,P::Cars,,'-\r\n")
        self.assertEqual(notes, [])

    def test_each_fact_of_a_row_is_asked_once_per_row(self):
        for fan in (False, True):
            with self.subTest(fan=fan):
                m = Model()
                wheel = m.b.definition("Wheel", owner=m.pkg)
                cars = m.b.package("Cars", owner=m.pkg)
                definitions = [m.b.definition(f"car{i}", owner=cars) for i in range(2)]
                usages = [m.b.usage(f"w{w}", owner=car, typed_by=wheel) for car in definitions for w in range(3)]
                v = m.view()
                m.b.expose(v, cars, members=True)
                m.column(v, "name", m.base())
                if fan:
                    m.column(v, "wheel", m.b.reference(m.ref(v, "wheels", m.call("UsageFan", m.base()))))
                # The second definition and its usages: the check of the columns' applicability,
                # before the rows, asks about the first row element too.
                watched = {id(element): element for element in [definitions[1]] + (usages[3:] if fan else [])}
                reads = collections.Counter()
                plain_read = object.__getattribute__

                def counting(element, name):
                    value = plain_read(element, name)
                    # Properties only: a method's calls with different arguments ask different things.
                    asked = id(element) in watched and not callable(value)
                    if asked and not sys._getframe(1).f_code.co_filename.startswith(STANDIN):
                        reads[(id(element), name)] += 1
                    return value

                core.Element.__getattribute__ = counting
                try:
                    text, _ = render(m, v)
                finally:
                    del core.Element.__getattribute__
                self.assertEqual(len(text.splitlines()), 1 + (len(usages) if fan else len(definitions)))
                # With the fan-out a definition shows in three rows, each of its usages in one.
                rows_showing = {id(e): 3 if fan and e is definitions[1] else 1 for e in watched.values()}
                repeated = {(str(watched[element].qualified_name), name): count
                            for (element, name), count in reads.items() if count > rows_showing[element]}
                self.assertEqual(repeated, {})
                self.assertIn((id(definitions[1]), "document"), reads)

    def test_missing_view(self):
        r = render_model()
        with self.assertRaisesRegex(RuntimeError, "^The view could not be found in the model"):
            probe.render("render", r.m.model, "P/nothing")

    def test_library_elements(self):
        r = render_model()
        b = r.b
        b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
        std = b.definition("StdThing")
        b.document("file:///ext.sysml", tier=core.DocumentTier.External)
        ext = b.definition("ExtThing")
        b.expose(r.view, std)
        b.expose(r.view, ext)
        text, _ = render(r.m, r.view)
        self.assertNotIn("StdThing", text)
        self.assertTrue(text.endswith("ExtThing,N/A,,'-\r\n"), text)

    def test_view_without_rows_gives_no_text(self):
        m = Model()
        v = m.view()
        m.column(v, "name", m.base())
        self.assertEqual(render(m, v), (None, []))

    def test_invalid_column_is_empty_and_noted(self):
        r = render_model()
        m = r.m
        m.column(r.view, "bad", m.call("Owner", m.call("HeritageList", m.base())))
        text, notes = render(m, r.view)
        self.assertEqual(text.splitlines()[:2], ["name,owner,doc,mass,bad", 'Car,P::Cars,"A ""car"", or a cart",1500,'])
        self.assertEqual(len(notes), 1)
        self.assertTrue(notes[0].startswith("Column `bad`: `HeritageList` can only be the final step"), notes)

    def test_columns_of_one_name_show_the_later_cell(self):
        m = Model()
        b = m.b
        car = b.definition("Car", owner=m.pkg)
        v = m.view()
        b.expose(v, car)
        m.column(v, "n", m.base(), featureRepresentation=m.member(m.lib.rep["name"]))
        m.column(v, "n", m.base())
        self.assertEqual(render(m, v), ("n,n\r\nP::Car,P::Car\r\n", []))

    def test_requirement_filter_flags(self):
        dropped = ("quarve_modeler_py::tables::requirement_exposure: requirement-exposure: temp {} dropped \u2014 it "
                   "does not satisfy the view's filter conditions")
        for kept, flags in (("RequirementUsage", (True, False)), ("RequirementDefinition", (False, True))):
            with self.subTest(kept=kept):
                b = ModelBuilder()
                lib = add_view_library(b)
                b.document("file:///m.sysml")
                pkg = b.package("P")
                metaclasses, _, namespace = add_trial_support(b)
                v = view(b, "v", pkg, typed_by=lib.table_view)
                b.filter(v, b.operator(core.Operator.HasType, b.reference(metaclasses[kept])))
                model = b.build()
                other = "RequirementDefinition" if kept == "RequirementUsage" else "RequirementUsage"
                self.assertEqual(probe.render("requirement_filter_flags", model, v, True),
                                 flags + ([dropped.format(other)],))
                self.assertEqual(len(namespace.children.elements), 0)
                # A hierarchical view asks for definitions only and shows the answer for both.
                self.assertEqual(probe.render("requirement_filter_flags", model, v, False)[:2], (flags[1],) * 2)

    def test_missing_test_namespace_is_a_warning_and_changes_no_text(self):
        r = render_model()
        text, notes, warnings = probe.render("render_logged", r.m.model, str(r.view.path))
        self.assertEqual(warnings, ["quarve_modeler_py::tables::table_view: Virtual test namespace "
                                    "__quarve_virtual_test_namespace_ not found in model \u2014 assuming requirements "
                                    "pass the view filter."])
        r.b.package("__quarve_virtual_test_namespace_", owner=r.m.pkg)
        self.assertEqual(probe.render("render_logged", r.m.model, str(r.view.path)), (text, notes, []))

    def test_notes_carry_kind_data_and_flag(self):
        r = render_model()
        m = r.m
        m.column(r.view, "bad", m.call("Owner", m.call("HeritageList", m.base())))
        m.column(r.view, "subject", m.call("Subject", m.base()))
        _, notes, _ = probe.render("render_logged", m.model, str(r.view.path))
        bad, subject = notes
        self.assertEqual((bad["kind"], bad["column"], bad["flag"]), (11, "bad", False))
        self.assertEqual(bad["text"], f"Column `bad`: {bad['column_detail']}")
        self.assertEqual((subject["kind"], subject["column"], subject["column_detail"], subject["flag"]),
                         (12, "subject", "Subject", True))
        r.b.filter(r.view, r.b.operator(core.Operator.Plus, r.b.literal(1), r.b.literal(2)))
        last = probe.render("render_logged", m.model, str(r.view.path))[1][-1]
        self.assertEqual((last["kind"], last["flag"]), (10, False))

    def test_failed_filter_is_the_last_note(self):
        r = render_model()
        b = r.b
        # The stand-in cannot evaluate a string comparison as a filter condition for any element.
        b.filter(r.view, b.operator(core.Operator.Plus, b.literal(1), b.literal(2)))
        text, notes = render(r.m, r.view)
        self.assertIsNone(text)
        self.assertTrue(notes[-1].startswith("Some element values were skipped because filter evaluation resulted "
                                             "in an error. Please email "), notes)


class Values:
    """A model of attributes to read value texts from."""

    def __init__(self):
        b = self.b = ModelBuilder()
        b.document("file:///scalar.sysml", tier=core.DocumentTier.External)
        scalars = b.package("ScalarValues")
        self.scalar = {name: b.definition(name, cls=core.Definition, owner=scalars)
                       for name in ("Integer", "Natural", "Real", "String", "Boolean")}
        b.document("file:///p.sysml")
        self.pkg = b.package("Pkg")
        self.part = b.definition("Part", owner=self.pkg)
        self.color = b.definition("Color", cls=core.EnumerationDefinition, owner=self.pkg)
        self.literals = [b.usage(n, cls=core.EnumerationUsage, owner=self.color) for n in ("red", None, "blue")]
        self._model = None

    def attribute(self, name, value=None, typed_by=None, multiplicity=None):
        attribute = self.b.usage(name, cls=core.AttributeUsage, owner=self.part, typed_by=typed_by)
        if value is not None:
            self.b.value(attribute, value)
        if multiplicity is not None:
            attribute.declared_multiplicity = core.MultiplicityRange(*multiplicity)
        return attribute

    def literals_of(self, *values):
        return self.b.tuple(*(self.b.literal(v) for v in values))

    def text(self, element, representation, parameter=None):
        if self._model is None:
            self._model = self.b.build()
        return probe.render("cell_value_text", element, REP[representation], parameter, self._model)


class CellValueTextTest(unittest.TestCase):
    def test_names(self):
        v = Values()
        mass = v.attribute("mass")
        unnamed = v.b.usage(None, owner=v.part)
        empty = v.b.usage("", owner=v.part)
        cases = [(mass, "qualifiedName", "Pkg::Part::mass", True), (mass, "name", "mass", True),
                 (unnamed, "name", "", False), (unnamed, "declaredShortName", "", False),
                 (empty, "declaredName", "", True)]
        for element, representation, text, has_text in cases:
            with self.subTest(representation=representation, element=element.name):
                item = v.text(element, representation)
                self.assertEqual((item["text"], item["has_text"]), (text, has_text))
                self.assertEqual(item["elements"], [element] if has_text else [])

    def test_feature_value_texts(self):
        v = Values()
        b = v.b
        cases = [
            (b.literal("abc"), "abc", 1), (b.literal(True), "true", 1), (b.literal(2.5), "2.5", 1),
            (b.reference(v.literals[2]), "blue", 1), (v.literals_of(1, 2, 3), "1, 2, 3", 3),
            (b.operator(core.Operator.Minus, b.literal(4)), "-4", 1),
        ]
        for expression, text, _ in cases:
            with self.subTest(text=text):
                attribute = v.attribute("a", expression, multiplicity=(0, None))
                item = v.text(attribute, "featureValue")
                self.assertEqual((item["text"], item["has_text"], item["notes"]), (text, True, []))
                self.assertEqual((item["edit_candidate"], item["conformance"], item["quantity_value"]),
                                 (True, 2, False))

    def test_feature_value_without_value_keeps_the_editing_data(self):
        v = Values()
        color = v.attribute("color", typed_by=v.color)
        flag = v.attribute("flag", typed_by=v.scalar["Boolean"])
        count = v.attribute("count", typed_by=v.scalar["Integer"], multiplicity=(0, None))
        item = v.text(color, "featureValue")
        self.assertEqual((item["text"], item["has_text"], item["elements"]), ("", False, []))
        self.assertEqual((item["option_names"], item["option_qualified_names"], item["value_kind"]),
                         (["red", "blue"], ["Pkg::Color::red", "Pkg::Color::blue"], 255))
        item = v.text(flag, "featureValue")
        self.assertEqual((item["option_names"], item["option_qualified_names"], item["value_kind"]),
                         (["true", "false"], None, 3))
        item = v.text(count, "featureValue")
        self.assertEqual((item["option_names"], item["value_kind"], item["multi_valued"], item["edit_candidate"]),
                         (None, 1, True, True))
        # Not a feature at all: the default item.
        item = v.text(v.part, "featureValue")
        self.assertEqual((item["has_text"], item["edit_candidate"], item["elements"], item["value_kind"]),
                         (False, False, [], 255))

    def test_multiplicity_notes(self):
        v = Values()
        single = v.attribute("single", v.literals_of(1, 2), multiplicity=(0, 1))
        invalid = v.attribute("invalid", v.literals_of(1, 2), multiplicity=(3, 1))
        multi = v.attribute("multi", v.literals_of(1, 2), multiplicity=(0, None))
        cases = [(single, ["Attribute single has multiple values but multiplicity allows only 1"], False),
                 (invalid, ["Invalid multiplicity: lower bound (3) must be less than or equal to upper bound (1)"],
                  False),
                 (multi, [], True)]
        for attribute, notes, multi_valued in cases:
            with self.subTest(attribute=attribute.name):
                item = v.text(attribute, "featureValue")
                self.assertEqual((item["text"], item["notes"], item["multi_valued"]), ("1, 2", notes, multi_valued))

    def test_non_default_value(self):
        v = Values()
        bound = v.attribute("bound", v.b.literal(1))
        defaulted = v.attribute("defaulted")
        v.b.value(defaulted, v.b.literal(2), default=True)
        self.assertTrue(v.text(bound, "featureValue")["non_default_value"])
        self.assertFalse(v.text(defaulted, "featureValue")["non_default_value"])

    def test_direction(self):
        v = Values()
        port = v.attribute("port")
        cases = [(None, "", False), (core.FeatureDirectionKind.In, "in", True),
                 (core.FeatureDirectionKind.Inout, "inout", True), (core.FeatureDirectionKind.Out, "out", True)]
        for direction, text, has_text in cases:
            with self.subTest(direction=direction):
                port.direction = direction
                item = v.text(port, "direction")
                self.assertEqual((item["text"], item["has_text"]), (text, has_text))
        self.assertFalse(v.text(v.pkg, "direction")["has_text"])

    def test_documentation(self):
        v = Values()
        b = v.b
        first = b.documentation(v.part, "First ![pic](a.png) text")
        b.documentation(v.part, "")
        second = b.documentation(v.part, "Second", name="Rationale")
        item = v.text(v.part, "documentation")
        self.assertEqual(item["text"], "First ![pic](a.png) text\n\nSecond")
        self.assertEqual((item["elements"], item["segments"], item["edit_candidate"]), ([first, second], 3, False))
        self.assertFalse(v.text(v.pkg, "documentation")["has_text"])

    def test_specific_documentation(self):
        v = Values()
        b = v.b
        b.documentation(v.part, "one", name="Rationale")
        b.documentation(v.part, "two", name="Rationale")
        b.documentation(v.part, "plain")
        b.documentation(v.part, "also plain")
        b.documentation(v.part, "", name="Rationale")
        lone = v.b.definition("Lone", owner=v.pkg)
        b.documentation(lone, "why", name="Rationale")
        cases = [
            (v.part, "Rationale", "one\n\ntwo", ["Multiple documentation elements match name Rationale"], False),
            (v.part, None, "plain\n\nalso plain", ["Multiple documentation elements match name (unnamed)"], False),
            (v.part, "", "plain\n\nalso plain", ["Multiple documentation elements match name "], False),
            (lone, "Rationale", "why", [], True),
            (lone, "Other", "", [], True),
        ]
        for element, parameter, text, notes, candidate in cases:
            with self.subTest(element=element.name, parameter=parameter):
                item = v.text(element, "specificDocumentation", parameter)
                self.assertEqual((item["text"], item["notes"], item["edit_candidate"]), (text, notes, candidate))
                self.assertEqual(item["has_text"], bool(text))

    def test_language(self):
        v = Values()
        b = v.b
        constraint = b.usage("c", cls=core.ConstraintUsage, owner=v.part)
        french = b.textual_representation(constraint, "French", "x > 0")
        english = b.textual_representation(constraint, "English", "")
        bare = b.textual_representation(constraint, "", "raw")
        cases = [("English", english, True), (None, french, True), ("", bare, False)]
        for parameter, chosen, candidate in cases:
            with self.subTest(parameter=parameter):
                item = v.text(constraint, "language", parameter)
                self.assertEqual((item["text"], item["elements"], item["has_text"], item["edit_candidate"]),
                                 (chosen.body, [chosen], True, candidate))
        item = v.text(constraint, "language", "German")
        self.assertEqual((item["has_text"], item["edit_candidate"]), (False, True))
        self.assertEqual(v.text(v.part, "language", "English")["edit_candidate"], False)

    def test_python_value_texts(self):
        named = types.SimpleNamespace(name="literal")
        unnamed = types.SimpleNamespace(name="")
        cases = [("abc", "abc"), (True, "true"), (False, "false"), (2.5, "2.5"), (1e20, "1e+20"), (7, "7"),
                 (named, "literal"), (None, "None")]
        for value, text in cases:
            with self.subTest(value=value):
                self.assertEqual(probe.render("python_value_text", value), text)
        self.assertTrue(probe.render("python_value_text", unnamed).startswith("namespace("))
        self.assertEqual(probe.render("evaluated_value_text", [1, True, named]), ("1, true, literal", 3))
        self.assertEqual(probe.render("evaluated_value_text", ()), ("", 0))
        self.assertEqual(probe.render("evaluated_value_text", "ab"), ("ab", 1))

    def test_evaluated_list_whose_iterator_fails(self):
        class Failing:
            def __init__(self, good):
                self.good = list(good)

            def __iter__(self):
                return self

            def __next__(self):
                if self.good:
                    return self.good.pop(0)
                raise ValueError("no more, ever")

        class FailingList(list):
            def __iter__(self):
                return Failing(["a"])

        self.assertEqual(probe.render("evaluated_value_text", FailingList([1, 2])), ("a", 1))


class ElementDisplayLabelTest(unittest.TestCase):
    def test_labels_by_kind(self):
        b = ModelBuilder()
        b.document("file:///p.sysml")
        pkg = b.package("P")
        full = b.definition("Full", owner=pkg, short_name="F")
        b.located(full, (2, 4), (3, 0))
        anonymous = b.usage(None, owner=pkg)
        short_only = b.usage(None, owner=pkg, short_name="s")
        b.build()
        no_name = ('This element has no name. Right-click and use "Go to source" to navigate to it.')
        cases = [(full, "shortName", "F"), (full, "qualifiedName", "P::Full"), (full, "anything", "Full"),
                 (short_only, "shortName", "s"), (short_only, "qualifiedName", "Anonymous Element"),
                 (short_only, "name", "s"), (anonymous, "name", "Anonymous Element")]
        for element, kind, label in cases:
            with self.subTest(element=element.name, kind=kind):
                entry = probe.render("element_display_label", element, kind)
                self.assertEqual(entry[0], str(element.element_id))
                self.assertEqual(entry[1], label)
        self.assertEqual(probe.render("element_display_label", full, "name")[2:], ("P::Full", (3, 5), None))
        self.assertEqual(probe.render("element_display_label", short_only, "name")[2:],
                         ("Anonymous Element", None, None))
        self.assertEqual(probe.render("element_display_label", anonymous, "name")[2:],
                         ("Anonymous Element", None, no_name))


class AttributeChecksTest(unittest.TestCase):
    def test_long_redefinition_chains_on_a_small_thread_stack(self):
        # 4000 attributes, each redefining the next, the last typed by String: every walk goes to
        # the end of the chain, which must not take a stack frame per level.
        v = Values()
        chain = [v.b.usage(f"a{i}", cls=core.AttributeUsage, owner=v.part) for i in range(4000)]
        for attribute, redefined in zip(chain, chain[1:]):
            v.b.redefine(attribute, redefined)
        v.b.specialize(chain[-1], v.scalar["String"], core.FeatureTyping)
        top = chain[0]
        answers = {}

        def walk():
            answers["typed"] = probe.feature_tree("has_explicit_typing", top)
            answers["boolean"] = probe.feature_tree("is_boolean_feature", top)
            answers["multiplicity"] = probe.render("inherited_multiplicity_kind", top)
            answers["conformance"] = probe.render("check_value_conformance", top, [1, 2])
            answers["value_kind"] = v.text(top, "featureValue")["value_kind"]

        run_on_small_stack(walk, 1024 * 1024)
        self.assertEqual(answers, {"typed": True, "boolean": False, "multiplicity": UNKNOWN, "conformance": 0,
                                   "value_kind": 0})

    def test_inherited_multiplicity(self):
        v = Values()
        b = v.b
        unbounded = v.attribute("unbounded", multiplicity=(0, None))
        one = v.attribute("one", multiplicity=(1, 1))
        bare = v.attribute("bare")
        b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
        std_one = b.usage("stdOne", cls=core.AttributeUsage)
        std_one.declared_multiplicity = core.MultiplicityRange(1, 1)
        b.document("file:///more.sysml")

        def redefining(*generals):
            attribute = b.usage("x", cls=core.AttributeUsage)
            for general in generals:
                b.redefine(attribute, general)
            return attribute

        cycle_a = b.usage("a", cls=core.AttributeUsage)
        cycle_b = redefining(cycle_a)
        b.redefine(cycle_a, cycle_b)
        cases = [("unbounded general", redefining(unbounded), MULTI),
                 ("single wins over unbounded", redefining(unbounded, one), SINGLE),
                 ("nothing declared", redefining(bare), UNKNOWN),
                 ("library general ignored", redefining(std_one), UNKNOWN),
                 ("through two levels", redefining(redefining(one)), SINGLE),
                 ("cycle", cycle_a, UNKNOWN)]
        for label, attribute, kind in cases:
            with self.subTest(label):
                self.assertEqual(probe.render("inherited_multiplicity_kind", attribute), kind)

    def test_value_conformance(self):
        v = Values()
        b = v.b
        integer = v.attribute("i", typed_by=v.scalar["Natural"])
        real = v.attribute("r", typed_by=v.scalar["Real"])
        text = v.attribute("s", typed_by=v.scalar["String"])
        both = v.attribute("both", typed_by=v.scalar["Integer"])
        b.specialize(both, v.scalar["Real"], core.FeatureTyping)
        implied = v.attribute("implied")
        b.specialize(implied, v.scalar["Integer"], core.FeatureTyping, implied=True)
        redefining = b.usage("redef", cls=core.AttributeUsage, owner=v.part)
        b.redefine(redefining, integer)
        color = v.attribute("color", typed_by=v.color)
        other = b.definition("Other", cls=core.EnumerationDefinition, owner=v.pkg)
        stranger = b.usage("stranger", cls=core.EnumerationUsage, owner=other)
        red, _, blue = v.literals
        cases = [("integers", integer, [1, 2], 2), ("a float among integers", integer, [1, 2.5], 1),
                 ("a bool among integers", integer, [1, True], 1), ("numbers", real, [1, 2.5], 2),
                 ("strings", text, ["a", "b"], 0), ("two kinds", both, [1, 2], 0),
                 ("implied typing only", implied, [1, 2], 0), ("through a redefinition", redefining, [1, 2.5], 1),
                 ("a tuple", integer, (1, 2.5), 2), ("a single value", integer, [2.5], 2),
                 ("literals", color, [red, blue], 2), ("a foreign literal", color, [red, stranger], 1),
                 ("not a literal", color, [red, 1], 1)]
        for label, attribute, value, code in cases:
            with self.subTest(label):
                self.assertEqual(probe.render("check_value_conformance", attribute, value), code)


if __name__ == "__main__":
    unittest.main()
