"""Sequence extraction, method calls, evaluation and result unpacking of the model bridge."""

import sys
import unittest

import _bridge_probe as probe
from _quarve import core

from bridge_fixtures import small_model

Op = core.Operator


class SequenceTest(unittest.TestCase):
    def setUp(self):
        self.m = small_model()
        self.elements = [self.m.pkg, self.m.car]

    def test_accepted_shapes(self):
        cases = [("element_vec_from_sequence", [], []), ("element_vec_from_sequence", (), []),
                 ("element_vec_from_sequence", tuple(self.elements), self.elements),
                 ("list_element_vec", set([self.m.car]), [self.m.car]),
                 ("list_element_vec", "", []), ("list_object_vec", "ab", ["a", "b"]),
                 ("list_type_vec", self.m.pkg.children.elements, [self.m.car_def, self.m.car, self.m.view,
                                                                  self.m.limit])]
        for operation, given, expected in cases:
            with self.subTest(operation=operation, given=given):
                self.assertEqual(probe.extract(operation, given), expected)

    def test_refused_shapes(self):
        cases = [("element_vec_from_sequence", "", "Can't extract `str` to `Vec`"),
                 ("element_vec_from_sequence", {self.m.car}, "'set' object is not an instance of 'Sequence'"),
                 ("list_element_vec", "ab", "'str' object is not an instance of 'Element'"),
                 ("element_vec_from_sequence", [self.m.pkg, self.m.car, 3],
                  "'int' object is not an instance of 'Element'"),
                 ("list_element_vec", 5, "'int' object is not iterable")]
        for operation, given, message in cases:
            with self.subTest(operation=operation, given=given):
                with self.assertRaises(TypeError) as raised:
                    probe.extract(operation, given)
                self.assertIn(message, str(raised.exception))

    def test_items_made_before_a_failure_are_released(self):
        before = sys.getrefcount(self.m.car)
        with self.assertRaises(TypeError):
            probe.extract("element_vec_from_sequence", [self.m.car, self.m.car, 3])
        self.assertEqual(sys.getrefcount(self.m.car), before)

    def test_length_failure_is_ignored_and_iteration_errors_pass(self):
        elements = self.elements

        class NoLength:
            def __getitem__(self, index):
                return elements[index]

            def __len__(self):
                raise RuntimeError("no length")

        self.assertEqual(probe.extract("element_vec_from_sequence", NoLength()), elements)

        def failing():
            yield self.m.car
            raise KeyError("broken")

        with self.assertRaises(KeyError):
            probe.extract("list_element_vec", failing())

    def test_lazy_iterator_is_exhausted(self):
        features = self.m.pkg.get_member("Car").features
        lazy = core.LazyIterator(lambda: [self.m.car])
        self.assertEqual(probe.extract("list_element_vec", lazy), [self.m.car])
        self.assertEqual(lazy.collect(), [])
        self.assertEqual(probe.call("collect_feature_vec", features), [])


class ModelCallTest(unittest.TestCase):
    def setUp(self):
        self.m = small_model()

    def test_queries(self):
        self.assertEqual(probe.call("model_view_usages", self.m.model), [self.m.view])
        self.assertEqual(probe.call("model_packages", self.m.model), [self.m.lib, self.m.pkg])

    def test_package_downcasts(self):
        self.assertIs(probe.call("try_cast_usage", self.m.car), self.m.car)
        self.assertIsNone(probe.call("try_cast_definition", self.m.car))
        self.assertTrue(probe.call("element_isinstance_definition", self.m.car_def))

        class Lying(core.Element):
            def try_cast(self, cls):
                return 3

        with self.assertRaises(TypeError) as raised:
            probe.call("try_cast_type", Lying())
        self.assertEqual(str(raised.exception), "'int' object is not an instance of 'Type'")

    def test_member_lookup(self):
        self.assertIs(probe.call("namespace_get_member", self.m.pkg, "car"), self.m.car)
        self.assertIsNone(probe.call("namespace_get_member", self.m.pkg, "bus"))

    def test_editing_calls(self):
        body = self.m.pkg.children
        membership, connection = probe.call("namespace_body_append_owned_connection_usage", body)
        self.assertIs(type(connection), core.ConnectionUsage)
        end_membership, end = probe.call("connector_ends_append", connection.declared_ends)
        self.assertIs(type(end_membership), core.EndFeatureMembership)
        _, metadata_usage = probe.call("namespace_body_append_owned_metadata_usage", end.prefixes)
        derive = self.m.builder.definition("Derive", cls=core.MetadataDefinition, owner=self.m.pkg)
        typing, target = probe.call("heritage_append_feature_typing", metadata_usage.heritage, derive)
        self.assertIs(metadata_usage.metadata_definition, derive)
        self.assertTrue(probe.call("namespace_body_remove_element", body, connection))
        self.assertFalse(probe.call("namespace_body_remove_element", body, connection))

    def test_document_segment(self):
        self.m.builder.located(self.m.car, (1, 0), (1, 10), {"declared_name": [((1, 5), (1, 8))]})
        segment = probe.call("document_segment_from_node_field", self.m.car, "declared_name", 0)
        self.assertIs(type(segment), core.DocumentSegment)
        with self.assertRaises(ValueError):
            probe.call("document_segment_from_node_field", self.m.pkg, "declared_name", 0)


class EvaluationTest(unittest.TestCase):
    def setUp(self):
        self.m = small_model()
        self.compiler = probe.call("new_expression_compiler", 100000, 1000)
        self.b = self.m.builder

    def test_compiler_is_made_by_the_package(self):
        self.assertIs(type(self.compiler), core.Compiler)
        self.assertEqual((self.compiler.max_steps, self.compiler.max_depth), (100000, 1000))

    def test_evaluations(self):
        lit = self.b.literal
        value, report = probe.call("compiler_evaluate", self.compiler, lit(3), self.m.model.lib)
        self.assertEqual(value, 3)
        self.assertIs(type(report), core.CompilationReport)
        self.assertEqual(probe.call("eval_this_evaluate", self.compiler, self.b.reference(self.m.limit))[0], 7)
        self.assertEqual(probe.call("eval_this_evaluate_string", self.compiler, lit("x"))[0], "x")
        self.assertEqual(probe.call("eval_this_evaluate_float", self.compiler, lit(2))[0], 2.0)
        self.assertEqual(probe.call("eval_this_evaluate_integer", self.compiler, lit(-4))[0], -4)
        value, report = probe.call("eval_this_evaluate_integer", self.compiler, self.b.operator(Op.Plus))
        self.assertIsNone(value)
        self.assertTrue(report.fatal)
        with self.assertRaises(TypeError):
            probe.call("eval_this_evaluate_integer", self.compiler, lit(2.5))
        condition = self.b.operator(Op.At, self.b.reference(self.m.car_def))
        self.assertEqual(probe.call("eval_this_evaluate_filter", self.compiler, self.m.car, condition,
                                    self.m.model.lib)[0], True)

    def test_result_shapes(self):
        report = core.CompilationReport()

        class Odd(core.Compiler):
            def __init__(self, result):
                super().__init__(1, 1)
                self.result = result

            def evaluate(self, expression):
                return self.result

            def evaluate_filter(self, target, filter, stdlib):
                return self.result

        expression = self.b.literal(1)
        cases = [((None, report, 3), ValueError, "expected tuple of length 2, but got tuple of length 3"),
                 (["a", report], TypeError, "'list' object is not an instance of 'tuple'"),
                 (("a", "not a report"), TypeError, "'str' object is not an instance of 'CompilationReport'")]
        for result, error, message in cases:
            with self.subTest(result=result):
                with self.assertRaises(error) as raised:
                    probe.call("eval_this_evaluate_string", Odd(result), expression)
                self.assertEqual(str(raised.exception), message)
        with self.assertRaises(TypeError):
            probe.call("eval_this_evaluate_filter", Odd((1, report)), self.m.car, expression, self.m.model.lib)
        self.assertEqual(probe.call("eval_this_evaluate_string", Odd((None, report)), expression), (None, report))

    def test_exceptions_of_the_package_pass_unchanged(self):
        class Failing(core.Compiler):
            def evaluate(self, expression):
                raise KeyError("inside evaluate")

        with self.assertRaises(KeyError):
            probe.call("eval_this_evaluate", Failing(1, 1), self.b.literal(1))

    def test_evaluate_feature_with_scope(self):
        keywords = {}
        probe.call("set_scope_kwarg", keywords, self.m.pkg)
        self.assertIs(keywords["scope"], self.m.pkg)
        value, report = probe.call("compiler_evaluate_feature", self.compiler, self.m.limit, keywords)
        self.assertEqual(value, 7)


if __name__ == "__main__":
    unittest.main()
