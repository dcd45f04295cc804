"""The evaluator gives values for what it supports and a fatal report for anything else."""

import unittest

from _quarve import core
from _quarve.builder import ModelBuilder

Op = core.Operator


class EvaluatorTest(unittest.TestCase):
    def setUp(self):
        b = self.b = ModelBuilder()
        b.document("file:///m.sysml")
        pkg = b.package("P")
        self.vehicle = b.definition("Vehicle", owner=pkg)
        self.car = b.definition("Car", owner=pkg)
        b.specialize(self.car, self.vehicle)
        self.limit = b.attribute(pkg, "limit", b.literal(7))
        self.compiler = core.Compiler(100000, 1000)

    def evaluate(self, expression):
        value, report = self.compiler.evaluate(expression, stdlib=core.Stdlib(), experimental_quantities=True)
        self.assertIsInstance(report, core.CompilationReport)
        return value, report

    def test_supported_expressions(self):
        b, lit = self.b, self.b.literal
        cases = [
            (lit(True), True), (lit(3), 3), (lit(2.5), 2.5), (lit("x"), "x"),
            (b.reference(self.limit), 7), (b.reference(self.car), self.car),
            (b.tuple(lit("a"), b.tuple(lit("b"), lit("c"))), ("a", "b", "c")),
            (b.operator(Op.Minus, lit(4)), -4),
            (b.operator(Op.And, lit(True), lit(False)), False),
            (b.operator(Op.LogicalOr, lit(False), lit(True)), True),
            (b.operator(Op.Not, lit(False)), True),
            (b.operator(Op.Equals, b.reference(self.limit), lit(7)), True),
            (b.operator(Op.IsType, b.reference(self.car), b.reference(self.vehicle)), True),
            (b.operator(Op.HasType, b.reference(self.vehicle), b.reference(self.car)), False),
        ]
        for expression, expected in cases:
            with self.subTest(expected=expected):
                value, report = self.evaluate(expression)
                self.assertEqual(value, expected)
                self.assertIs(type(value), type(expected))
                self.assertFalse(report.fatal)
                self.assertEqual(len(report.diagnostics), 0)

    def test_unsupported_expressions_give_a_fatal_report(self):
        b, lit = self.b, self.b.literal
        cycle = b.attribute(self.vehicle, "loop", lit(0))
        b.value(cycle, b.reference(cycle))
        for expression in [b.operator(Op.Plus, lit(1), lit(2)), b.operator(Op.Minus, lit(True)),
                           b.operator(Op.And, lit(1), lit(True)), b.invocation(lit(1)),
                           b.operator(Op.Select, lit(1)), b.reference(cycle), core.Feature()]:
            with self.subTest(expression=expression):
                value, report = self.evaluate(expression)
                self.assertIsNone(value)
                self.assertTrue(report.fatal)
                (diagnostic,) = report.diagnostics
                self.assertIs(diagnostic.severity, core.DiagnosticSeverity.Error)

    def test_filter_tests_the_target(self):
        b = self.b
        condition = b.operator(Op.At, b.reference(self.vehicle))
        self.assertEqual(self.compiler.evaluate_filter(self.car, condition, core.Stdlib())[0], True)
        truck = b.usage("truck", owner=self.vehicle.owner, typed_by=self.vehicle)
        self.assertEqual(self.compiler.evaluate_filter(truck, condition, None)[0], True)
        value, report = self.compiler.evaluate_filter(self.car, b.literal(1), None)
        self.assertIs(value, False)
        self.assertTrue(report.fatal)

    def test_metaclass_and_metadata_tests(self):
        b = self.b
        sysml = b.package("SysML")
        connection_class = b.definition("ConnectionUsage", cls=core.Metaclass, owner=sysml)
        tag = b.definition("Derivation", cls=core.MetadataDefinition, owner=sysml, short_name="derivation")
        link = b.usage("link", cls=core.AllocationUsage, owner=self.vehicle)
        marked = b.usage("marked", cls=core.ConnectionUsage, owner=self.vehicle)
        _, metadata = marked.prefixes.append(core.OwningMembership, core.MetadataUsage)
        b.specialize(metadata, tag, core.FeatureTyping)
        part = b.usage("part", owner=self.vehicle)
        cases = [(Op.HasType, connection_class, link, True), (Op.IsType, connection_class, link, False),
                 (Op.IsType, connection_class, marked, True), (Op.HasType, connection_class, part, False),
                 (Op.At, connection_class, link, True), (Op.At, tag, marked, True), (Op.At, tag, link, False)]
        for operator, tested, subject, expected in cases:
            with self.subTest(operator=operator, subject=subject):
                condition = b.operator(operator, b.reference(tested))
                self.assertIs(self.compiler.evaluate_filter(subject, condition, None)[0], expected)
        unknown = b.definition("NoSuchClass", cls=core.Metaclass, owner=sysml)
        value, report = self.compiler.evaluate_filter(link, b.operator(Op.HasType, b.reference(unknown)), None)
        self.assertTrue(report.fatal)

    def test_evaluate_feature_and_limits(self):
        self.assertEqual(self.compiler.evaluate_feature(self.limit, scope=None)[0], 7)
        self.assertEqual(self.compiler.evaluate_feature(self.car)[0], None)
        shallow = core.Compiler(100, 1)
        value, report = shallow.evaluate(self.b.operator(Op.Not, self.b.literal(True)))
        self.assertTrue(report.fatal)
        with self.assertRaises(TypeError):
            core.Compiler("many", 1)


if __name__ == "__main__":
    unittest.main()
