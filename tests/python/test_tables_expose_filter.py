"""The expose step (with its expansion through heritage and owned features), the filter step with
its warnings, and the small element queries beside them."""

import types
import unittest
from unittest import mock

import _bridge_probe as probe
from _quarve import core
from _quarve.builder import ModelBuilder

Op = core.Operator
WARN = 1
TARGET = "quarve_modeler_py::tables::view_lookup"


class UnreadableReference(core.PartUsage):
    @property
    def is_reference(self):
        raise RuntimeError("unreadable")

    @is_reference.setter
    def is_reference(self, value):
        pass


def expose_model():
    b = ModelBuilder()
    b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
    std = b.package("Std")
    std_base = b.definition("Base", owner=std)
    b.document("file:///model.sysml")
    pkg = b.package("P")
    m = types.SimpleNamespace(builder=b, std_base=std_base, pkg=pkg)
    m.car = b.definition("Car", owner=pkg)
    m.ref = b.usage("ref", owner=pkg, reference=True)
    m.abstract = b.definition("Abstract", owner=pkg, abstract=True)
    m.unreadable = b.usage("odd", cls=UnreadableReference, owner=pkg)
    m.view = b.usage("v", cls=core.ViewUsage, owner=pkg)
    b.expose(m.view, pkg, members=True)
    m.model = b.build()
    return m


class CollectExposedTest(unittest.TestCase):
    def test_reference_and_abstract_flags(self):
        m = expose_model()
        everything = [m.car, m.ref, m.abstract, m.unreadable, m.view]
        cases = [((True, True), everything), ((False, True), [m.car, m.abstract, m.unreadable, m.view]),
                 ((True, False), [m.car, m.ref, m.unreadable, m.view]),
                 ((False, False), [m.car, m.unreadable, m.view])]
        for (references, abstract), expected in cases:
            with self.subTest(references=references, abstract=abstract):
                self.assertEqual(probe.tables("collect_exposed_elements", m.view, references, abstract, False),
                                 expected)

    def test_expansion_keeps_types_only(self):
        b = ModelBuilder()
        b.document("file:///model.sysml")
        pkg = b.package("P")
        car = b.definition("Car", owner=pkg)
        view = b.usage("v", cls=core.ViewUsage, owner=pkg)
        for target in (pkg, car, car):
            b.expose(view, target)
        self.assertEqual(probe.tables("collect_exposed_elements", view, True, True, False), [pkg, car])
        self.assertEqual(probe.tables("collect_exposed_elements", view, True, True, True), [car])


class ExpansionTest(unittest.TestCase):
    def setUp(self):
        self.b = ModelBuilder()
        self.b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
        self.std_base = self.b.definition("StdBase")
        self.std_top = self.b.definition("StdTop")
        self.b.specialize(self.std_base, self.std_top)
        self.b.document("file:///model.sysml")
        self.pkg = self.b.package("P")

    def definition(self, name, *generals, abstract=False):
        definition = self.b.definition(name, owner=self.pkg, abstract=abstract)
        for general in generals:
            self.b.specialize(definition, general)
        return definition

    def expand(self, start, references=True, abstract=True):
        return probe.tables("expand_features_and_heritage", start, references, abstract)

    def test_order_heritage_first_then_feature_targets(self):
        base_of_b = self.definition("BB")
        b_def = self.definition("B", base_of_b)
        a_def = self.definition("A", b_def)
        f = self.b.usage("f", owner=a_def)
        g = self.b.usage("g", owner=b_def)
        view = self.b.usage("v", cls=core.ViewUsage, owner=self.pkg)
        self.b.expose(view, a_def)
        self.assertEqual(probe.tables("collect_exposed_elements", view, True, True, True),
                         [a_def, b_def, base_of_b, g, f])

    def test_library_heritage_is_neither_added_nor_walked(self):
        user = self.definition("User", self.std_base)
        self.assertEqual(self.expand(user), [])

    def test_abstract_supertype_is_not_added_nor_walked_through(self):
        top = self.definition("Top")
        middle = self.definition("Middle", top, abstract=True)
        user = self.definition("User", middle)
        self.assertEqual(self.expand(user, abstract=False), [])
        self.assertEqual(self.expand(user, abstract=True), [middle, top])

    def test_reference_features_are_skipped_unless_included(self):
        owner = self.definition("Owner")
        plain = self.b.usage("plain", owner=owner)
        ref = self.b.usage("ref", owner=owner, reference=True)
        self.assertEqual(self.expand(owner, references=False), [plain])
        self.assertEqual(self.expand(owner, references=True), [plain, ref])

    def test_repeated_targets_and_cycles_end(self):
        first = self.definition("First")
        second = self.definition("Second", first)
        self.b.specialize(first, second)
        g = self.b.usage("g", owner=second)
        chained = self.b.usage("chained", owner=first)
        chained.chaining_features = [g]
        self.assertEqual(self.expand(first), [second, first, g])

    def test_library_feature_ends_its_types_features(self):
        std_document = self.std_base.document

        class LibraryFeature(core.PartUsage):
            document = property(lambda self: std_document)

        owner = self.definition("Owner")
        before = self.b.usage("before", owner=owner)
        self.b.usage("lib", cls=LibraryFeature, owner=owner)
        self.b.usage("after", owner=owner)
        self.assertEqual(self.expand(owner), [before])

    def test_unreadable_flags_fail_the_expansion(self):
        owner = self.definition("Owner")
        self.b.usage("odd", cls=UnreadableReference, owner=owner)
        with self.assertRaisesRegex(RuntimeError, "unreadable"):
            self.expand(owner, references=False)


class FilterTest(unittest.TestCase):
    def setUp(self):
        b = self.b = ModelBuilder()
        b.document("file:///model.sysml")
        self.pkg = b.package("P")
        self.car_def = b.definition("Car", owner=self.pkg)
        self.car = b.usage("car", owner=self.pkg, typed_by=self.car_def)
        self.truck = b.usage("truck", owner=self.pkg)
        self.view = b.usage("v", cls=core.ViewUsage, owner=self.pkg)
        self.model = b.build()

    def filter(self, elements, level=4, view=None):
        return probe.tables("evaluate_view_filter", view or self.view, elements, self.model.lib, level)

    def is_car(self):
        return self.b.operator(Op.At, self.b.reference(self.car_def))

    def test_without_conditions_the_elements_pass_unchanged(self):
        elements = [self.car, self.truck, self.car]
        self.assertEqual(self.filter(elements), (elements, 0, []))

        class ConditionlessView(core.ViewUsage):
            view_conditions = property(lambda self: core.LazyIterator(lambda: [core.ElementFilterMembership()]))

        bare = ConditionlessView("bare")
        self.assertEqual(self.filter(elements, view=bare), (elements, 0, []))

    def test_conditions_keep_passing_elements_once(self):
        self.b.filter(self.view, self.is_car())
        self.b.filter(self.view, self.b.literal(True))
        self.assertEqual(self.filter([self.car, self.truck, self.car]), ([self.car], 0, []))

    def test_repeated_exposes_list_each_element_once_in_order(self):
        self.b.expose(self.view, self.truck)
        self.b.expose(self.view, self.truck)
        self.b.expose(self.view, self.pkg, members=True)
        exposed = list(self.view.exposed_elements)
        self.assertEqual(exposed[0], self.truck)
        self.assertEqual(len(exposed), len({id(e) for e in exposed}))
        self.assertEqual(exposed[1:3], [self.car_def, self.car])

    def test_failed_evaluation_drops_counts_and_warns(self):
        self.b.filter(self.view, self.is_car())
        real = core.Compiler.evaluate_filter

        def failing_for_truck(compiler, target, condition, stdlib=None):
            if target is self.truck:
                raise ValueError("no such feature")
            return real(compiler, target, condition, stdlib)

        with mock.patch.object(core.Compiler, "evaluate_filter", failing_for_truck):
            kept, count, events = self.filter([self.truck, self.car])
        self.assertEqual((kept, count), ([self.car], 1))
        self.assertEqual(events, [(WARN, TARGET, "filter evaluation error in view P::v for element P::truck: "
                                                 "ValueError: no such feature")])

    def test_fatal_report_warns_per_diagnostic_and_counts_once(self):
        self.b.filter(self.view, self.b.literal(True))
        self.b.filter(self.view, self.is_car())

        class Unprintable(core.Diagnostic):
            def __str__(self):
                raise RuntimeError("no text")

        error = core.DiagnosticSeverity.Error
        report = core.CompilationReport([core.Diagnostic(error, "first"), Unprintable(error, "x"),
                                         core.Diagnostic(core.DiagnosticSeverity.Warning, "third")])
        calls = []

        def fatal(compiler, target, condition, stdlib=None):
            calls.append(condition)
            return True, report

        with mock.patch.object(core.Compiler, "evaluate_filter", fatal):
            kept, count, events = self.filter([self.truck])
        self.assertEqual((kept, count, len(calls)), ([], 1, 1))
        prefix = "filter evaluation error in view P::v for element P::truck: "
        self.assertEqual([e[2] for e in events],
                         [prefix + "first", prefix + "<unprintable diagnostic>", prefix + "third"])

    def test_condition_that_is_false_drops_silently(self):
        self.b.filter(self.view, self.is_car())
        self.assertEqual(self.filter([self.truck]), ([], 0, []))

    def test_fatal_report_of_the_package_and_labels_of_unnamed_elements(self):
        anonymous_view = self.b.usage(None, cls=core.ViewUsage, owner=self.pkg)
        self.b.filter(anonymous_view, self.b.literal(1))
        anonymous = self.b.usage(None, owner=self.pkg)
        kept, count, events = self.filter([anonymous, self.car], view=anonymous_view)
        self.assertEqual((kept, count), ([], 2))
        self.assertEqual(events[0][2], "filter evaluation error in view <unknown view> for element <unknown element>: "
                                       "filter condition gave int, not a Boolean")
        self.assertIn("for element P::car:", events[1][2])

    def test_warnings_follow_the_level_filter(self):
        self.b.filter(self.view, self.b.literal(1))
        self.assertEqual(self.filter([self.car], level=0), ([], 1, []))

    def test_failures_outside_evaluations_fail_the_step(self):
        self.b.filter(self.view, self.b.literal(True))
        self.view.children._memberships[-1]._targets[0] = "not an expression"
        with self.assertRaisesRegex(TypeError, "'str' object is not an instance of 'Expression'"):
            self.filter([self.car])


class ElementQueriesTest(unittest.TestCase):
    def setUp(self):
        b = self.b = ModelBuilder()
        b.document("file:///model.sysml")
        self.pkg = b.package("P")

    def test_resolve_namespace_expression(self):
        column = self.b.usage("col", owner=self.pkg)
        self.b.attribute(column, "defaultValue", self.b.literal("n/a"))
        self.b.usage("notApplicableValue", cls=core.AttributeUsage, owner=column)
        self.b.attribute(column, "columnFilter", self.b.literal(3))
        self.b.attribute(column, "broken", self.b.invocation())
        cases = {"defaultValue": "n/a", "notApplicableValue": None, "missing": None, "columnFilter": None,
                 "broken": None}
        for name, expected in cases.items():
            with self.subTest(name=name):
                self.assertEqual(probe.tables("resolve_namespace_expression", column, name), expected)
        not_a_namespace = self.b.specialize(self.b.usage("x", owner=self.pkg), column)
        self.assertIsNone(probe.tables("resolve_namespace_expression", not_a_namespace, "defaultValue"))

    def test_element_name_texts(self):
        cases = [(self.b.usage("declared", owner=self.pkg, short_name="d"), "declared"),
                 (self.b.usage("", owner=self.pkg), ""),
                 (self.b.usage(None, owner=self.pkg, short_name="s"), "s"),
                 (self.b.literal(1), None)]
        for element, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(probe.tables("element_name_texts", element), expected)

    def test_append_chain_or_single(self):
        owner = self.b.usage("owner", owner=self.pkg)
        one, two, three = (self.b.usage(n, owner=self.pkg) for n in "xyz")
        probe.tables("append_chain_or_single", owner.heritage, [one])
        probe.tables("append_chain_or_single", owner.heritage, [one, two, three])
        relationships = list(owner.heritage.relationships)
        self.assertEqual([type(r) for r in relationships], [core.ReferenceSubsetting] * 2)
        self.assertIs(owner.heritage.elements[0], one)
        self.assertEqual(owner.heritage.elements[1].chaining_features, [one, two, three])
        with self.assertRaises(RuntimeError) as raised:
            probe.tables("append_chain_or_single", owner.heritage, [])
        self.assertEqual(raised.exception.args, ("internal error: append_chain_or_single called with an empty chain",))


class SupportRoutinesTest(unittest.TestCase):
    def test_labels_and_qualified_name_texts(self):
        class NotText(core.QualifiedName):
            def __str__(self):
                return 5

        class Raising(core.QualifiedName):
            def __str__(self):
                raise RuntimeError("no text")

        self.assertEqual(probe.tables("unknown_view_label"), "<unknown view>")
        cases = [(core.QualifiedName(["P", "a b"]), "P::'a b'"), (NotText(["P"]), None), (Raising(["P"]), None)]
        for name, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(probe.tables("qualified_name_text", name), expected)

    def test_owned_features_of(self):
        b = ModelBuilder()
        b.document("file:///model.sysml")
        pkg = b.package("P")
        base = b.definition("Base", owner=pkg)
        inherited = b.usage("inherited", owner=base)
        car = b.definition("Car", owner=pkg)
        b.specialize(car, base)
        wheel = b.usage("wheel", owner=car)
        b.attribute(car, "mass", b.literal(3))
        self.assertEqual(probe.tables("owned_features_of", car), ([base], [wheel, car.get_member("mass")]))
        self.assertEqual(probe.tables("owned_features_of", base), ([], [inherited]))


if __name__ == "__main__":
    unittest.main()
