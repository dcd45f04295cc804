"""Hierarchical table views: the feature tree of the one exposed definition rendered depth first,
with levels, parent rows, repeated-row and library notes."""

import types
import unittest

import _bridge_probe as probe
from _quarve import core

from tables_fixtures import run_on_small_stack
from test_tables_columns import COL_REPS, Model

REP = {name: code for code, name in enumerate(COL_REPS)}


def vehicle_model():
    """`Vehicle` with an `engine: Engine` holding a `piston: Piston`, and a `wheel: Wheel`."""
    m = Model()
    b = m.b
    piston_def = b.definition("Piston", owner=m.pkg)
    engine_def = b.definition("Engine", owner=m.pkg)
    piston = b.usage("piston", owner=engine_def, typed_by=piston_def)
    wheel_def = b.definition("Wheel", owner=m.pkg)
    vehicle = b.definition("Vehicle", owner=m.pkg)
    engine = b.usage("engine", owner=vehicle, typed_by=engine_def)
    wheel = b.usage("wheel", owner=vehicle, typed_by=wheel_def)
    v = m.view("h", hierarchical=True)
    b.expose(v, vehicle)
    m.column(v, "name", m.base(), featureRepresentation=m.member(m.lib.rep["name"]))
    return types.SimpleNamespace(m=m, b=b, view=v, vehicle=vehicle, engine=engine, wheel=wheel, piston=piston,
                                 engine_def=engine_def, wheel_def=wheel_def, piston_def=piston_def)


def render(m, view):
    """The CSV text, notes and rows; the warnings are checked on their own."""
    return probe.hierarchy("render", m.model, str(view.path))[:3]


def eid(element):
    return str(element.element_id)


DUPLICATE = "Editing is disabled \u2014 this element appears in multiple rows"


class HierarchicalRenderTest(unittest.TestCase):
    def test_rows_depth_first_with_levels_parents_and_keys(self):
        r = vehicle_model()
        text, notes, rows = render(r.m, r.view)
        self.assertEqual(text, "Level,hierarchicalColumn,name\r\n"
                               "0,P::Engine,Engine\r\n"
                               "1,P::Piston,Piston\r\n"
                               "0,P::Wheel,Wheel\r\n")
        self.assertEqual(notes, [])
        engine_path = eid(r.engine)
        self.assertEqual([(row["key"], row["level"], row["parent"]) for row in rows], [
            (f"{engine_path}/{eid(r.engine_def)}", 0, -1),
            (f"{engine_path}/{eid(r.piston)}/{eid(r.piston_def)}", 1, 0),
            (f"{eid(r.wheel)}/{eid(r.wheel_def)}", 0, -1),
        ])
        self.assertFalse(any(cell[4] == DUPLICATE for row in rows for cell in row["cells"]))

    def test_value_locations(self):
        r = vehicle_model()
        b, m = r.b, r.m
        m.column(r.view, "declared", m.base(), featureRepresentation=m.member(m.lib.rep["declaredName"]))
        b.located(r.engine_def, (3, 0), (6, 1), fields={"declared_name": [((3, 9), (3, 15))]})
        b.located(r.wheel_def, (8, 0), (9, 1))
        rows = render(m, r.view)[2]
        locations = [row["locations"] for row in rows]
        # The declared name's own place, 1-based; an element without a named field has none; a
        # column of a representation that cannot be edited has none.
        self.assertEqual([loc["declared"] for loc in locations], [[("file:///model.sysml", 4, 10)], [], []])
        self.assertTrue(all(loc["name"] == [] for loc in locations))

    def test_inherited_attribute_without_value_offers_one(self):
        r = vehicle_model()
        b, m = r.b, r.m
        machine = b.definition("Machine", owner=m.pkg)
        b.usage("mass", cls=core.AttributeUsage, owner=machine)
        b.specialize(r.engine_def, machine)
        b.attribute(r.piston_def, "mass", b.literal(3))
        column = m.column(r.view, "mass", defaultValue=b.literal("?"))
        b.attribute(column, "featureToRender", m.member(m.lib.ct["attributeValue"]))
        b.attribute(column, "attributeName", b.literal("mass"))
        rows = render(m, r.view)[2]
        cells = [dict((c[0], c[1:]) for c in row["cells"])["mass"] for row in rows]
        # Engine inherits `mass` without a value: a value can be given. Wheel has no `mass`.
        self.assertEqual(cells, [("?", True, False, None), ("3", True, False, None),
                                 ("?", False, False, "Not applicable to this row")])

    def test_repeated_rows_lose_editing_everywhere(self):
        r = vehicle_model()
        r.b.usage("spare", owner=r.vehicle, typed_by=r.engine_def)
        text, _, rows = render(r.m, r.view)
        self.assertEqual(text.splitlines()[1:],
                         ["0,P::Engine,Engine", "1,P::Piston,Piston", "0,P::Wheel,Wheel",
                          "0,P::Engine,Engine", "1,P::Piston,Piston"])
        self.assertEqual([row["parent"] for row in rows], [-1, 0, -1, -1, 3])
        for row in rows:
            duplicate = not row["key"].endswith(eid(r.wheel_def))
            for name, _, editable, blocked, note in row["cells"]:
                with self.subTest(key=row["key"], column=name):
                    self.assertFalse(editable or blocked)
                    self.assertEqual(note == DUPLICATE, duplicate)

    def test_node_without_row_hands_its_place_to_its_child(self):
        r = vehicle_model()
        b = r.b
        bolt_def = b.definition("Bolt", owner=r.m.pkg)
        frame = b.usage("frame", owner=r.vehicle)
        b.usage("bolt", owner=frame, typed_by=bolt_def)
        text, _, rows = render(r.m, r.view)
        self.assertEqual(text.splitlines()[-1], "0,P::Bolt,Bolt")
        self.assertEqual((rows[-1]["level"], rows[-1]["parent"]), (0, -1))

    def test_node_without_row_plans_every_child(self):
        class Unreadable(core.PartDefinition):
            def specializes(self, other):
                raise RuntimeError("no heritage today")

        r = vehicle_model()
        b = r.b
        kept = b.definition("Kept", owner=r.m.pkg)
        bolt_def = b.definition("Bolt", owner=r.m.pkg)
        for definition in (r.vehicle, r.engine_def, r.wheel_def, r.piston_def, bolt_def):
            b.specialize(definition, kept)
        frame = b.usage("frame", owner=r.vehicle)
        b.usage("bolt", owner=frame, typed_by=bolt_def)
        b.usage("nut", owner=frame, typed_by=b.definition("Nut", cls=Unreadable, owner=r.m.pkg))
        b.filter(r.view, b.operator(core.Operator.At, b.reference(kept)))
        text, notes, _ = render(r.m, r.view)
        self.assertEqual(text.splitlines()[-1], "0,P::Bolt,Bolt")
        self.assertEqual(len(notes), 1)
        self.assertTrue(notes[0].startswith("Some element values were skipped because filter evaluation"), notes)

    def test_filter_rejecting_a_row_drops_its_subtree(self):
        r = vehicle_model()
        b = r.b
        kept = b.definition("Kept", owner=r.m.pkg)
        for definition in (r.vehicle, r.wheel_def, r.piston_def):
            b.specialize(definition, kept)
        b.filter(r.view, b.operator(core.Operator.At, b.reference(kept)))
        text, notes, _ = render(r.m, r.view)
        self.assertEqual(text, "Level,hierarchicalColumn,name\r\n0,P::Wheel,Wheel\r\n")
        self.assertEqual(notes, [])

    def test_circular_references_become_one_note(self):
        cases = [(["back"], "Feature `back` forms a circular or duplicate reference."),
                 (["b2", "b1", "b3"], "Features `b1`, `b2`, `b3` form circular or duplicate references.")]
        for names, note in cases:
            with self.subTest(note):
                r = vehicle_model()
                b = r.b
                loop_def = b.definition("Loop", owner=r.m.pkg)
                for name in names:
                    b.usage(name, owner=loop_def, typed_by=loop_def)
                b.usage("loop", owner=r.vehicle, typed_by=loop_def)
                text, notes, _ = render(r.m, r.view)
                self.assertEqual(notes, [note])
                self.assertTrue(text.startswith("Level,"), text)

    def test_missing_test_namespace_is_one_warning(self):
        warning = ("quarve_modeler_py::tables::hierarchical_render: Virtual test namespace "
                   "__quarve_virtual_test_namespace_ not found in model \u2014 assuming requirements pass the "
                   "view filter.")
        for present in (False, True):
            with self.subTest(present=present):
                r = vehicle_model()
                if present:
                    r.b.package("__quarve_virtual_test_namespace_", owner=r.m.pkg)
                *_, warnings = probe.hierarchy("render", r.m.model, str(r.view.path))
                self.assertEqual(warnings, [] if present else [warning])

    def test_a_deep_chain_renders_on_a_small_thread_stack(self):
        # 510 nested features, each one row a level below the last: the rows are written without a
        # stack frame per level.
        m = Model()
        definitions = [m.b.definition(f"D{level}", owner=m.pkg) for level in range(511)]
        for level, (owner, typed_by) in enumerate(zip(definitions, definitions[1:])):
            m.b.usage(f"f{level}", owner=owner, typed_by=typed_by)
        v = m.view("deep", hierarchical=True)
        m.b.expose(v, definitions[0])
        m.column(v, "name", m.base(), featureRepresentation=m.member(m.lib.rep["name"]))
        answers = {}

        def run():
            answers["rows"] = probe.hierarchy("render", m.model, str(v.path))[2]

        run_on_small_stack(run, 512 * 1024)
        rows = answers["rows"]
        self.assertEqual([(row["level"], row["parent"]) for row in rows], [(i, i - 1) for i in range(510)])
        self.assertEqual(rows[-1]["cells"][-1][1], "D510")

    def test_definition_without_features_gives_header_only(self):
        m = Model()
        v = m.view("h", hierarchical=True)
        m.b.expose(v, m.b.definition("Empty", owner=m.pkg))
        m.column(v, "name", m.base())
        self.assertEqual(render(m, v), (None, [], []))

    def test_view_errors(self):
        r = vehicle_model()
        m, b = r.m, r.b
        flat = m.view("flat")
        b.expose(flat, r.vehicle)
        none_exposed = m.view("none", hierarchical=True)
        two_exposed = m.view("two", hierarchical=True)
        b.expose(two_exposed, r.vehicle)
        b.expose(two_exposed, r.engine_def)
        package = m.view("pkg", hierarchical=True)
        b.expose(package, b.package("Q", owner=m.pkg))
        cases = [
            (flat, 'internal error: View "P::flat" is not a HierarchicalTableView'),
            (none_exposed, 'HierarchicalTableView "P::none" must expose exactly one Definition; got 0.'),
            (two_exposed, 'HierarchicalTableView "P::two" must expose exactly one Definition; got 2.'),
            (package, "internal error: HierarchicalTableView root element is not a Type"),
        ]
        for view, message in cases:
            with self.subTest(message):
                with self.assertRaises(RuntimeError) as raised:
                    render(m, view)
                self.assertIn(message, str(raised.exception))
        with self.assertRaisesRegex(RuntimeError, "^The view could not be found in the model"):
            probe.hierarchy("render", m.model, "P/nothing")


if __name__ == "__main__":
    unittest.main()
