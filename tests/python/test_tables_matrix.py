"""Matrix views: axes, traceability, cell view trial, assembly with notes, CSV output."""

import os
import stat
import tempfile
import types
import unittest

import _bridge_probe as probe
from _quarve import core
from _quarve.builder import ModelBuilder

from tables_fixtures import add_trial_support, add_view_library, view

BOTH, ROW_TO_COLUMN, COLUMN_TO_ROW = range(3)
ALLOCATION, CONNECTION, DERIVATION = range(3)


def connect(b, owner, source, target, cls=core.ConnectionUsage, name=None):
    link = b.usage(name, cls=cls, owner=owner)
    for end_target in (source, target):
        _, end = link.declared_ends.append()
        b.subset_reference(end, end_target)
    return link


def ident(element):
    return str(element.element_id)


def matrix_model(direction=None, cell_filter=None, row_filter_fails=False):
    """Rows A, B (part definitions), columns x, y (parts typed by X, Y); a connection a1->y, a1 typed by A."""
    b = ModelBuilder()
    lib = add_view_library(b)
    b.document("file:///model.sysml")
    pkg = b.package("P")
    m = type("M", (), {})()
    m.a = b.definition("A", owner=pkg)
    m.bdef = b.definition("B", owner=pkg)
    m.xdef = b.definition("X", owner=pkg)
    m.x = b.usage("x", owner=pkg, typed_by=m.xdef)
    m.y = b.usage("y", owner=pkg, typed_by=b.definition("Y", owner=pkg))
    m.a1 = b.usage("a1", owner=pkg, typed_by=m.a)
    m.link = connect(b, pkg, m.a1, m.y, name="l1")
    m.matrix = view(b, "m", pkg, typed_by=lib.matrix_view)
    rows = b.usage("rowView", cls=core.ViewUsage, owner=m.matrix)
    b.redefine(rows, lib.row_view)
    b.expose(rows, m.a)
    b.expose(rows, m.bdef)
    columns = b.usage("columnView", cls=core.ViewUsage, owner=m.matrix)
    b.redefine(columns, lib.column_view)
    b.expose(columns, m.x)
    b.expose(columns, m.y)
    cells = b.usage("cellView", cls=core.ViewUsage, owner=m.matrix)
    b.redefine(cells, lib.cell_view)
    b.expose(cells, m.link)
    if direction is not None:
        b.attribute(cells, "direction", b.literal(direction))
    if cell_filter is not None:
        b.filter(cells, b.operator(core.Operator.HasType, b.reference(cell_filter)))
    if row_filter_fails:
        b.filter(rows, b.invocation())
    m.rows, m.columns, m.cells = rows, columns, cells
    m.builder, m.pkg, m.model = b, pkg, b.build()
    m.path = str(m.matrix.path)
    return m


class MatrixAssemblyTest(unittest.TestCase):
    def test_read_only_matrix_rows_columns_and_cells(self):
        m = matrix_model()
        result = probe.matrix("populate", m.model, m.path)
        self.assertEqual([r[1] for r in result["rows"]], ["A", "B"])
        self.assertEqual([c[1] for c in result["columns"]], ["x", "y"])
        self.assertEqual(list(result["cells"]), [(ident(m.a), ident(m.y))])
        mark, connections, weak_only, _ = result["cells"][(ident(m.a), ident(m.y))]
        self.assertEqual((mark, weak_only), ("\u2714", False))
        self.assertEqual(connections, [(ident(m.link), CONNECTION, False)])
        self.assertEqual(result["notes"], [])

    def test_direction_texts_choose_the_mark(self):
        for text, mark in (("row2col", "\u2197"), ("col2row", None), ("ROW2COL", "\u2714"), ("other", "\u2714")):
            with self.subTest(text=text):
                m = matrix_model(direction=text)
                cells = probe.matrix("populate", m.model, m.path)["cells"]
                # The link runs from row A to column y, so col2row finds no cell.
                self.assertEqual([c[0] for c in cells.values()], [mark] if mark else [])

    def test_missing_view_and_missing_library_fail(self):
        m = matrix_model()
        with self.assertRaisesRegex(RuntimeError, "^The view could not be found in the model"):
            probe.matrix("populate", m.model, "P::nothing")
        b = ModelBuilder()
        b.document("file:///m.sysml")
        b.package("P")
        with self.assertRaisesRegex(RuntimeError, "^internal error: QuarveViews standard library not found$"):
            probe.matrix("populate", b.build(), "P::m")

    def test_empty_axes_and_filter_errors_give_notes_in_order(self):
        m = matrix_model(row_filter_fails=True)
        notes = probe.matrix("populate", m.model, m.path)["notes"]
        self.assertEqual([n["text"] for n in notes][:1],
                         ["Matrix has no rows. Check the rowView's `expose` and `filter` clauses."])
        self.assertEqual(notes[0]["axis"], "rows")
        self.assertTrue(notes[1]["text"].startswith("Some element values were skipped because filter evaluation"))


class TraceabilityTest(unittest.TestCase):
    def test_usages_link_their_definitions_and_multiple_connections_are_noted(self):
        m = matrix_model()
        second = connect(m.builder, m.pkg, m.x, m.y)
        third = connect(m.builder, m.pkg, m.x, m.y)
        part = m.builder.usage("p", owner=m.pkg)
        found = probe.matrix("find_traceability", [m.link, second, third, part], [m.a, m.x, m.xdef], [m.y],
                             BOTH, False, False)
        # a1 is no row, but A, which types it, is.
        self.assertNotIn(ident(part), found["connections"])
        self.assertEqual(sorted(found["cells"]), sorted([(ident(m.a), ident(m.y)), (ident(m.x), ident(m.y)),
                                                         (ident(m.xdef), ident(m.y))]))
        self.assertEqual(len(found["cells"][(ident(m.x), ident(m.y))]), 2)
        self.assertEqual(sorted(found["multi"]), sorted([(ident(m.x), ident(m.y)), (ident(m.xdef), ident(m.y))]))

    def test_directions_and_self_links(self):
        m = matrix_model()
        for direction, expected in ((ROW_TO_COLUMN, [(ident(m.a), ident(m.y))]), (COLUMN_TO_ROW, []),
                                    (BOTH, [(ident(m.a), ident(m.y))])):
            with self.subTest(direction=direction):
                found = probe.matrix("find_traceability", [m.link], [m.a], [m.y], direction, False, False)
                self.assertEqual(list(found["cells"]), expected)
        reverse = probe.matrix("find_traceability", [m.link], [m.y], [m.a], ROW_TO_COLUMN, False, False)
        self.assertEqual(reverse["cells"], {})
        both = probe.matrix("find_traceability", [m.link], [m.y], [m.a], BOTH, False, False)
        self.assertEqual(list(both["cells"]), [(ident(m.y), ident(m.a))])
        loop = connect(m.builder, m.pkg, m.x, m.x)
        itself = probe.matrix("find_traceability", [loop], [m.x], [m.x], BOTH, False, False)
        self.assertEqual(len(itself["cells"][(ident(m.x), ident(m.x))]), 1)

    def test_allocations_weak_links_and_ports(self):
        b = ModelBuilder()
        b.document("file:///m.sysml")
        pkg = b.package("P")
        a = b.usage("a", owner=pkg)
        c = b.usage("c", owner=pkg)
        p = b.usage("p", cls=core.PortUsage, owner=a)
        q = b.usage("q", cls=core.PortUsage, owner=c)
        ports = connect(b, pkg, p, q)
        allocation = connect(b, pkg, p, q, cls=core.AllocationUsage)
        strong = probe.matrix("find_traceability", [ports, allocation], [a], [c], BOTH, False, True)
        self.assertEqual(strong["cells"], {(ident(a), ident(c)): [(ident(ports), CONNECTION, False, False)]})
        weak = probe.matrix("find_traceability", [ports, allocation], [a], [c], BOTH, True, False)
        records = weak["cells"][(ident(a), ident(c))]
        self.assertEqual([(r[1], r[2]) for r in records], [(CONNECTION, True), (ALLOCATION, True)])
        self.assertTrue(weak["grid"][(ident(a), ident(c))][2])
        no_ends = b.usage("bare", cls=core.ConnectionUsage, owner=pkg)
        self.assertEqual(probe.matrix("find_traceability", [no_ends], [a], [c], BOTH, True, True)["cells"], {})

    def test_derivations_flag_ends_that_are_no_requirements(self):
        b = ModelBuilder()
        b.document("file:///m.sysml")
        pkg = b.package("P")
        derivation = b.definition("Derivation", cls=core.MetadataDefinition, owner=pkg, short_name="derivation")
        original = b.usage("original", cls=core.RequirementUsage, owner=pkg)
        derived = b.usage("derived", cls=core.RequirementUsage, owner=pkg)
        part = b.usage("part", owner=pkg)
        # The source end and the target end are read apart, so each may set the flag.
        for source, target, flagged in ((original, derived, False), (original, part, True), (part, original, True)):
            with self.subTest(source=source.name, target=target.name):
                link = connect(b, pkg, source, target)
                b.usage(None, cls=core.MetadataUsage, owner=link, typed_by=derivation)
                found = probe.matrix("find_traceability", [link], [source], [target], BOTH, False, False)
                cell = (ident(source), ident(target))
                self.assertEqual(found["cells"], {cell: [(ident(link), CONNECTION, False, flagged)]})
                self.assertEqual(found["grid"][cell][3], flagged)
                self.assertEqual(found["non_requirement"], [cell] if flagged else [])


class TrialNamespace(core.Package):
    """A namespace whose member list can be read `readable` times."""

    readable = 1

    @property
    def children(self):
        if self.readable == 0:
            raise RuntimeError("children are gone")
        self.readable -= 1
        return self._body

    @children.setter
    def children(self, body):
        self._body = body


def trial_model(condition=None, with_derive=True, namespace_cls=core.Package):
    """A cell view whose filter is `condition(builder, metaclasses, derivation)`, in a model with
    the trial's library parts and virtual test namespace."""
    b = ModelBuilder()
    lib = add_view_library(b)
    b.document("file:///model.sysml")
    pkg = b.package("P")
    metaclasses, derivation, namespace = add_trial_support(b, with_derive=with_derive, namespace_cls=namespace_cls)
    m = type("T", (), {})()
    m.cells = view(b, "cells", pkg, typed_by=lib.matrix_view)
    if condition is not None:
        b.filter(m.cells, condition(b, metaclasses, derivation))
    m.namespace, m.model = namespace, b.build()
    return m


def has_type(operator, name):
    return lambda b, metaclasses, _: b.operator(operator, b.reference(metaclasses[name]))


class CellViewTrialTest(unittest.TestCase):
    def test_without_virtual_namespace_every_kind_is_allowed(self):
        m = matrix_model(cell_filter=core.AllocationUsage)
        allowed, hidden, warnings = probe.matrix("allowed_cell_types", m.cells, m.model, None)
        self.assertEqual((allowed, hidden), ((True, True, True), None))
        self.assertEqual(warnings, ["quarve_modeler_py::tables::matrix_view: Virtual test namespace "
                                    "__quarve_virtual_test_namespace_ not found in model \u2014 falling back to "
                                    "all-types-allowed."])

    def test_trial_admits_the_kinds_the_filter_keeps(self):
        derivation_tag = lambda b, _, derivation: b.operator(core.Operator.At, b.reference(derivation))
        cases = [(None, (True, True, True)),
                 (has_type(core.Operator.HasType, "AllocationUsage"), (True, False, False)),
                 (has_type(core.Operator.HasType, "ConnectionUsage"), (True, True, True)),
                 (has_type(core.Operator.IsType, "ConnectionUsage"), (False, True, True)),
                 (has_type(core.Operator.HasType, "PartUsage"), (False, False, False)),
                 (derivation_tag, (False, False, True))]
        for condition, expected in cases:
            with self.subTest(expected=expected):
                m = trial_model(condition)
                allowed, hidden, warnings = probe.matrix("allowed_cell_types", m.cells, m.model, None)
                self.assertEqual((allowed, hidden, warnings), (expected, None, []))
                self.assertEqual(len(m.namespace.children.elements), 0)

    def test_half_built_trial_is_removed(self):
        m = trial_model(has_type(core.Operator.HasType, "AllocationUsage"), with_derive=False)
        allowed, _, warnings = probe.matrix("allowed_cell_types", m.cells, m.model, None)
        self.assertEqual(allowed, (True, True, True))
        self.assertEqual(warnings, ["quarve_modeler_py::tables::matrix_view: Failed to determine allowed cell types: "
                                    "internal error: Derive metadata definition not found; assuming all types "
                                    "allowed"])
        self.assertEqual(len(m.namespace.children.elements), 0)

    def test_unreadable_namespace_after_the_trial_is_a_warning(self):
        m = trial_model(has_type(core.Operator.HasType, "AllocationUsage"), namespace_cls=TrialNamespace)
        m.namespace.readable = 3
        allowed, _, warnings = probe.matrix("allowed_cell_types", m.cells, m.model, None)
        self.assertEqual(allowed, (True, False, False))
        self.assertEqual(warnings, ["quarve_modeler_py::tables::matrix_view: Failed to remove validation elements: "
                                    "RuntimeError: children are gone"])

    def test_reasons(self):
        self.assertIn("admit Allocation (`hastype SysML::AllocationUsage`)",
                      probe.matrix("read_only_reason", ALLOCATION, None))
        self.assertIn("at least one of: allocation", probe.matrix("read_only_reason", None, None))
        hidden = probe.matrix("read_only_reason", None, ("NS", "includeReferenceElements"))
        self.assertIn("namespace `NS` is filtered out", hidden)
        self.assertIn("`includeReferenceElements` is `false` on the cellView; setting it to `true` (e.g. `view :>> "
                      "cellView { attribute :>> includeReferenceElements = true; }`)", hidden)
        self.assertIn("admits Connection and Allocation cells", probe.matrix("mixed_kinds_reason", True, True, False))
        self.assertIn("admits Connection, Allocation, and Derivation cells",
                      probe.matrix("mixed_kinds_reason", True, True, True))


def editable_model(kind="connection_matrix_view", condition=None, row_usage=False, expose_two=False):
    """Rows Engine, Wheel (part definitions); columns Req1 (a requirement definition); the cell type
    System has engine: Engine, twice req: Req1, and a connection engine -> req."""
    b = ModelBuilder()
    lib = add_view_library(b)
    b.document("file:///model.sysml")
    pkg = b.package("P")
    metaclasses, derivation, namespace = add_trial_support(b)
    m = types.SimpleNamespace(b=b, pkg=pkg)
    m.engine_def = b.definition("Engine", owner=pkg)
    m.wheel_def = b.definition("Wheel", owner=pkg)
    m.req_def = b.definition("Req1", cls=core.RequirementDefinition, owner=pkg)
    m.system = b.definition("System", owner=pkg)
    m.engine = b.usage("engine", owner=m.system, typed_by=m.engine_def)
    m.req = b.usage("req", cls=core.RequirementUsage, owner=m.system, typed_by=m.req_def)
    b.usage("reqAgain", cls=core.RequirementUsage, owner=m.system, typed_by=m.req_def)
    m.link = connect(b, m.system, m.engine, m.req, name="c")
    m.matrix = view(b, "em", pkg, typed_by=getattr(lib, kind))
    rows = b.usage("rowView", cls=core.ViewUsage, owner=m.matrix)
    b.redefine(rows, lib.row_view)
    b.expose(rows, m.engine if row_usage else m.engine_def)
    b.expose(rows, m.wheel_def)
    columns = b.usage("columnView", cls=core.ViewUsage, owner=m.matrix)
    b.redefine(columns, lib.column_view)
    b.expose(columns, m.req_def)
    cells = b.usage("cellView", cls=core.ViewUsage, owner=m.matrix)
    b.redefine(cells, lib.cell_view)
    b.expose(cells, m.system)
    if expose_two:
        b.expose(cells, m.engine_def)
    b.attribute(cells, "exposeFeaturesAndHeritage", b.literal(True))
    if condition is not None:
        b.filter(cells, condition(b, metaclasses, derivation))
    m.namespace, m.model, m.path = namespace, b.build(), str(m.matrix.path)
    return m


class EditableMatrixTest(unittest.TestCase):
    def test_axis_annotations_cells_and_context(self):
        m = editable_model(condition=has_type(core.Operator.IsType, "ConnectionUsage"))
        result = probe.matrix("populate", m.model, m.path)
        rows = {r[1]: r[4] for r in result["rows"]}
        self.assertEqual(rows, {"Engine": None,
                                "Wheel": "Definition Wheel has no corresponding Usage in the cell type \u2014 "
                                         "traceability links cannot be created for this item"})
        (column,) = result["columns"]
        self.assertEqual(column[4], "Definition Req1 is represented by more than one Usage in the cell type \u2014 "
                                    "traceability creation may be ambiguous")
        self.assertEqual(list(result["cells"]), [(ident(m.engine_def), ident(m.req_def))])
        # The filter admits connections and derivations, which an editable matrix may not mix.
        self.assertEqual(result["allowed"], (False, True, True))
        texts = [n["text"] for n in result["notes"]]
        self.assertEqual(texts, [
            "Read-only: this matrix admits Connection and Derivation cells, and an editable matrix must allow exactly "
            "one kind. Use one of `ConnectionMatrixView`, `AllocationMatrixView`, or `RequirementMatrixView` view "
            "definitions.",
            "1 axis Definition(s) have no corresponding Usage in the cell type \u2014 traceability creation is "
            "disabled for these items",
            "1 axis Definition(s) are represented by more than one Usage in the cell type \u2014 traceability "
            "creation is disabled for these items"])
        self.assertEqual(result["notes"][1]["details"], [("Wheel", "P::Wheel", "PartDefinition")])
        self.assertEqual(result["notes"][2]["details"], [("Req1", "P::Req1", "RequirementDefinition")])
        context = result["context"]
        self.assertEqual(context["cell_type"], ident(m.system))
        self.assertEqual(len(context["roots"]), 3)
        self.assertIn(ident(m.system), context["elements"])
        self.assertIn(ident(m.engine), context["elements"])
        self.assertEqual(len(m.namespace.children.elements), 0)

    def test_read_only_reasons_and_one_kind(self):
        derivation_tag = lambda b, _, derivation: b.operator(core.Operator.At, b.reference(derivation))
        nothing = has_type(core.Operator.HasType, "PartUsage")
        cases = [("allocation_matrix_view", nothing, "Read-only: Allocation traceabilities added through this "
                  "matrix would not pass the cellView filters"),
                 ("editable_matrix_view", nothing, "Read-only: traceabilities added through this matrix would not "
                  "pass the cellView filters"),
                 ("connection_matrix_view", derivation_tag, None)]
        for kind, condition, first in cases:
            with self.subTest(kind=kind):
                m = editable_model(kind, condition)
                notes = probe.matrix("populate", m.model, m.path)["notes"]
                kinds = [n["kind"] for n in notes]
                if first is None:
                    self.assertNotIn(1, kinds)
                    self.assertNotIn(2, kinds)
                else:
                    self.assertTrue(notes[0]["text"].startswith(first), notes[0]["text"])
                    self.assertEqual(kinds[0], 1)

    def test_hidden_cell_namespace_makes_the_matrix_read_only(self):
        m = editable_model(condition=has_type(core.Operator.IsType, "ConnectionUsage"))
        m.system.is_abstract = True
        result = probe.matrix("populate", m.model, m.path)
        self.assertEqual(result["allowed"], (False, False, False))
        first = result["notes"][0]
        self.assertEqual(first["kind"], 1)
        self.assertTrue(first["text"].startswith("The matrix is read-only because the cellView's exposed namespace "
                                                 "`System` is filtered out by ContentView flags."), first["text"])
        self.assertIn("Most likely cause: `includeAbstractElements` is `false` on the cellView", first["text"])

    def test_structural_rules(self):
        m = editable_model(row_usage=True)
        with self.assertRaises(RuntimeError) as caught:
            probe.matrix("populate", m.model, m.path)
        self.assertEqual(str(caught.exception),
                         f"internal error: Row element {ident(m.engine)} is not a Definition; EditableMatrixView "
                         "requires all axis elements to be Definitions")
        m = editable_model(expose_two=True)
        with self.assertRaisesRegex(RuntimeError, '^EditableMatrixView "P::em" must expose exactly one Type from its '
                                                  'cellView; got 2.$'):
            probe.matrix("populate", m.model, m.path)


class MatrixCsvTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name="m.csv"):
        return os.path.join(self.dir.name, name)

    def write(self, direction=BOTH, bom=False, path=None, rows=(("r1", "x"), ("r2", "y"))):
        return probe.matrix("write_csv", list(rows), [("c1", "A"), ("c2", "B")], [("r1", "c2")], direction,
                            path or self.path(), bom)

    def test_layout_marks_and_bom(self):
        for direction, mark in ((BOTH, "\u2714"), (ROW_TO_COLUMN, "\u2197"), (COLUMN_TO_ROW, "\u2199")):
            with self.subTest(direction=direction):
                self.assertTrue(self.write(direction))
                with open(self.path(), "rb") as f:
                    self.assertEqual(f.read(), f",A,B\r\nx,,{mark}\r\ny,,\r\n".encode())
        self.write(bom=True)
        with open(self.path(), "rb") as f:
            self.assertEqual(f.read(4), b"\xef\xbb\xbf,")

    def test_guard_and_quotes(self):
        probe.matrix("write_csv", [("r1", "a,b")], [("c1", "=SUM()"), ("c2", 'say "hi"')], [], BOTH, self.path(),
                     False)
        with open(self.path(), "rb") as f:
            self.assertEqual(f.read(), b",'=SUM(),\"say \"\"hi\"\"\"\r\n\"a,b\",,\r\n")

    def test_no_columns_touches_nothing_and_modes_carry_over(self):
        with open(self.path(), "w") as f:
            f.write("old")
        self.assertFalse(probe.matrix("write_csv", [("r", "x")], [], [], BOTH, self.path(), False))
        with open(self.path()) as f:
            self.assertEqual(f.read(), "old")
        os.chmod(self.path(), 0o600)
        self.write()
        self.assertEqual(stat.S_IMODE(os.stat(self.path()).st_mode), 0o600)
        self.assertEqual(os.listdir(self.dir.name), ["m.csv"])

    def test_failed_rename_leaves_target_and_no_temp_file(self):
        target = self.path("taken")
        os.mkdir(target)
        os.mkdir(os.path.join(target, "inside"))
        with self.assertRaises(OSError) as caught:
            self.write(path=target)
        self.assertEqual(caught.exception.filename, target)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["taken"])

    def test_relative_path_writes_in_the_current_directory(self):
        previous = os.getcwd()
        os.chdir(self.dir.name)
        try:
            self.write(path="plain.csv")
        finally:
            os.chdir(previous)
        self.assertEqual(os.listdir(self.dir.name), ["plain.csv"])

    def test_populated_matrix_to_csv(self):
        m = matrix_model()
        self.assertTrue(probe.matrix("populate_csv", m.model, m.path, self.path(), False))
        with open(self.path(), "rb") as f:
            self.assertEqual(f.read(), ",x,y\r\nA,,\u2714\r\nB,,\r\n".encode())


if __name__ == "__main__":
    unittest.main()
