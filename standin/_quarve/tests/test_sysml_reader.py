"""The `.sysml` subset reader: declarations, relationships and values it builds, names resolved
across documents, and the errors (with line and column) for anything outside the subset."""

import pathlib
import unittest

from _quarve import core
from _quarve import sysml_reader as reader

LIBRARY = pathlib.Path(__file__).resolve().parent.parent / "QuarveViews.sysml"


def read(*texts):
    """Parses and resolves the texts as documents a.sysml, b.sysml, ...; gives the documents'
    roots by name and every diagnostic as (document index, line, column, message)."""
    parsed = [reader.read_document(t, f"file:///{chr(97 + i)}.sysml") for i, t in enumerate(texts)]
    problems = reader.resolve_documents(parsed)
    roots = {r.declared_name: r for p in parsed for r in p.document.roots}
    found = [(i, d.line + 1, d.character + 1, d.message)
             for i, (p, extra) in enumerate(zip(parsed, problems)) for d in list(p.diagnostics) + list(extra)]
    return roots, found


def heritage(element):
    return [(type(r).__name__, t) for r, t in zip(element.heritage.relationships, element.heritage.elements)]


class DeclarationTest(unittest.TestCase):
    def test_definitions_and_usages_of_each_kind(self):
        kinds = ["part", "attribute", "item", "port", "action", "constraint", "requirement", "view", "enum",
                 "metadata", "calc", "connection", "interface", "flow", "allocation"]
        text = "package P {\n" + "\n".join(f"{k} def D_{k}; {k} u_{k};" for k in kinds) + "\n}"
        roots, problems = read(text)
        self.assertEqual(problems, [])
        package = roots["P"]
        for kind in kinds:
            with self.subTest(kind=kind):
                definition, usage = package.get_member(f"D_{kind}"), package.get_member(f"u_{kind}")
                self.assertIsInstance(definition, core.Definition)
                self.assertIsInstance(usage, core.Usage)
        self.assertIsInstance(package.get_member("D_part"), core.PartDefinition)
        self.assertIsInstance(package.get_member("u_view"), core.ViewUsage)
        self.assertIsInstance(package.get_member("u_allocation"), core.AllocationUsage)

    def test_names_heritage_multiplicity_values_and_doc(self):
        roots, problems = read("""
            package P {
                abstract part def Vehicle { attribute mass = 1500; }
                part def <C> 'Sports car' :> Vehicle {
                    doc /* A fast car.
                         * Two seats. */
                    attribute :>> mass = 1200;
                }
                ref part car : 'Sports car' [0..*];
                part wheels : C [4];
                in attribute speed default = 2.5;
                attribute flags = (true, -3, "x");
            }""")
        self.assertEqual(problems, [])
        package = roots["P"]
        vehicle, sports = package.get_member("Vehicle"), package.get_member("C")
        self.assertTrue(vehicle.is_abstract)
        self.assertEqual((sports.declared_name, sports.declared_short_name), ("Sports car", "C"))
        self.assertEqual(heritage(sports), [("Specialization", vehicle)])
        self.assertEqual(sports.documentation.collect()[0].body, "A fast car.\nTwo seats.")
        mass = sports.get_member("mass")
        self.assertEqual(heritage(mass), [("Redefinition", vehicle.get_member("mass"))])
        self.assertEqual(mass.feature_value_expression.value, 1200)
        car = package.get_member("car")
        self.assertTrue(car.is_reference)
        self.assertEqual(heritage(car), [("FeatureTyping", sports)])
        self.assertEqual((car.declared_multiplicity.cached_lower_bound, car.declared_multiplicity.cached_upper_bound),
                         (0, None))
        self.assertEqual(package.get_member("wheels").declared_multiplicity.cached_upper_bound, 5)
        speed = package.get_member("speed")
        self.assertIs(speed.direction, core.FeatureDirectionKind.In)
        self.assertTrue(speed.feature_value.is_default)
        self.assertEqual(speed.feature_value_expression.value, 2.5)
        flags = package.get_member("flags").feature_value_expression
        self.assertIs(flags.operator, core.Operator.Comma)
        self.assertIs(flags.arguments[1].operator, core.Operator.Minus)
        name_range = car.cst_node.fields["declared_name"][0]
        self.assertEqual((name_range.start.line, name_range.start.character), (8, 25))

    def test_enumerations_and_aliases(self):
        roots, problems = read("package P { enum def E { a; enum b; <c> cee; } alias F for E; attribute x = F::cee; }")
        self.assertEqual(problems, [])
        enum = roots["P"].get_member("E")
        self.assertEqual([m.declared_name for m in enum.enumerated_values], ["a", "b", "cee"])
        self.assertIs(roots["P"].get_member("x").feature_value_expression.referent, enum.get_member("c"))


class ViewsAndTraceabilityTest(unittest.TestCase):
    def test_views_with_expose_filter_and_columns_over_the_library(self):
        roots, problems = read("""
            package P {
                import QuarveViews::*;
                import QuarveViews::TableViewDefinitions::*;
                part def Car;
                part car : Car;
                view cars : TableView {
                    expose P::**;
                    filter @Car and not (car istype Car);
                    view name :> columnViews { attribute :>> featureRepresentation = ColRep::name; }
                    view owner :> columnViews { ref :>> columnFeature = QV::Owner(baseViewElement); }
                }
            }""", LIBRARY.read_text())
        self.assertEqual(problems, [])
        package, library = roots["P"], roots["QuarveViews"]
        tables = library.get_member("TableViewDefinitions")
        cars = package.get_member("cars")
        self.assertEqual(heritage(cars), [("FeatureTyping", tables.get_member("TableView"))])
        self.assertIn(package.get_member("car"), cars.exposed_elements.collect())
        condition = cars.view_conditions.collect()[0].condition
        self.assertIs(condition.operator, core.Operator.And)
        self.assertIs(condition.arguments[0].arguments[0].referent, package.get_member("Car"))
        name = cars.get_member("name")
        columns = tables.get_member("TableView").get_member("columnViews")
        self.assertEqual(heritage(name), [("Specialization", columns)])
        self.assertIs(name.get_member("featureRepresentation").feature_value_expression.referent,
                      tables.get_member("Representation").get_member("name"))
        call = cars.get_member("owner").get_member("columnFeature").feature_value_expression
        steps = library.get_member("NavigationSteps")
        self.assertIs(call.instantiated_type, steps.get_member("Owner"))
        self.assertIs(call.arguments[0].referent, library.get_member("ContentView").get_member("baseViewElement"))

    def test_connections_allocations_derivations_and_satisfy(self):
        roots, problems = read("""
            package P {
                import D::*;
                part a { port p; }
                part b { port q; }
                requirement def R;
                requirement r1 : R;
                requirement r2 : R;
                connect a.p to b.q;
                interface i connect a to b;
                allocation al allocate a to b;
                allocate b to a;
                flow f from a to b;
                #derivation connection d { end #original ::> r1; end #derive ::> r2; }
                satisfy r1 by a;
                part tagged { @Tag; }
            }""", "package D { metadata def <derivation> Derivation; metadata def <original> Original;\n"
                  "metadata def <derive> Derived; metadata def Tag; }")
        self.assertEqual(problems, [])
        package = roots["P"]
        a, b = package.get_member("a"), package.get_member("b")
        members = package.children.elements
        chained = [m for m in members if isinstance(m, core.ConnectionUsage) and m.declared_name is None][0]
        self.assertEqual(chained.source_feature.chaining_features, [a, a.get_member("p")])
        for name, cls in (("i", core.InterfaceUsage), ("al", core.AllocationUsage), ("f", core.FlowUsage)):
            with self.subTest(name):
                connector = package.get_member(name)
                self.assertIsInstance(connector, cls)
                self.assertEqual((connector.source_feature, connector.target_features.collect()), (a, [b]))
        anonymous_allocation = [m for m in members if isinstance(m, core.AllocationUsage) and m.declared_name is None]
        self.assertEqual(anonymous_allocation[0].source_feature, b)
        derivation = package.get_member("d")
        self.assertEqual(derivation.prefixes.elements[0].metadata_definition.declared_short_name, "derivation")
        self.assertEqual([e.prefixes.elements[0].metadata_definition.declared_short_name
                          for e in derivation.declared_ends], ["original", "derive"])
        self.assertEqual((derivation.source_feature, derivation.target_features.collect()),
                         (package.get_member("r1"), [package.get_member("r2")]))
        satisfy = [m for m in members if isinstance(m, core.SatisfyRequirementUsage)][0]
        self.assertEqual((satisfy.satisfied_requirement, satisfy.satisfying_feature), (package.get_member("r1"), a))
        tag = package.get_member("tagged").children.elements[0]
        self.assertEqual(tag.metadata_definition.declared_name, "Tag")


class NameLookupTest(unittest.TestCase):
    """Which element a name finds: a namespace's first member of that name, inherited features
    less redefined ones, nested members of a recursive import breadth first, imports that resolve
    to nothing passed over."""

    def test_which_element_a_name_finds(self):
        def typed(package, usage):
            return lambda roots: roots[package].get_member(usage).heritage.elements[0]

        def member(*path, position=0):
            def find(roots):
                found = roots[path[0]]
                for segment in path[1:-1]:
                    found = found.get_member(segment)
                return [m for m in found.children.elements if path[-1] in (m.declared_name, m.declared_short_name)][
                    position]
            return find

        cases = [
            ("the first member of a name wins, short names included",
             "package P { part def K; part def <k> K; part def <K> Other; part a : K; part b : k; }",
             [(typed("P", "a"), member("P", "K")), (typed("P", "b"), member("P", "K", position=1))], []),
            ("a feature found only through heritage",
             "part def B { attribute m; } part def D :> B { attribute v = m; }",
             [(lambda roots: roots["D"].get_member("v").feature_value_expression.referent, member("B", "m"))], []),
            ("nested members breadth first through a recursive import",
             "package L { package A { package Deep { part def T; } } package B { part def T; } }"
             " package P { import L::**; part x : T; }",
             [(typed("P", "x"), member("L", "B", "T"))], []),
            ("an import that resolves to nothing hides none after it",
             "package L { part def T; } package P { import Missing::*; import L::*; part x : T; part y : T; }",
             [(typed("P", "x"), member("L", "T")), (typed("P", "y"), member("L", "T"))],
             ["cannot resolve `Missing`"]),
        ]
        for label, text, findings, messages in cases:
            with self.subTest(label):
                roots, problems = read(text)
                self.assertEqual([p[3] for p in problems], messages)
                for found, expected in findings:
                    self.assertIs(found(roots), expected(roots))

    def test_a_redefined_feature_is_no_longer_inherited(self):
        roots, problems = read("part def B { attribute m; }\n"
                               "part def D :> B { attribute w = m; attribute n :>> m; attribute v = m; }")
        # `w` is read before `n` redefines `m`, `v` after it.
        self.assertEqual(problems, [(0, 2, 69, "cannot resolve `m`")])
        self.assertIs(roots["D"].get_member("w").feature_value_expression.referent, roots["B"].get_member("m"))


class ErrorTest(unittest.TestCase):
    def test_text_outside_the_subset_is_an_error_at_its_place(self):
        cases = [
            ("package P { variation part x; }", 1, 13, "`variation` is outside the supported subset"),
            ("package P {\n  part x = 1 + 2;\n}", 2, 14, "expected `;` or `{`, found `+`"),
            ("package P { part x; ", 1, 21, "expected `}` before the end of the text"),
            ("package P { part 'x }", 1, 18, "unterminated name"),
            ("package P { /* open", 1, 13, "unterminated comment"),
            ("package P { part x $ }", 1, 20, "unexpected character '$'"),
            ("package P { expose P; }", 1, 13, "`expose` is only allowed in a view usage"),
            ("package P { attribute a = b.c; }", 1, 28, "feature chains in expressions are outside the supported subset"),
            ("package P { doc; }", 1, 16, "expected the `/* ... */` body of `doc`"),
        ]
        for text, line, column, message in cases:
            with self.subTest(text):
                _, problems = read(text)
                self.assertEqual(problems, [(0, line, column, message)])

    def test_names_that_resolve_nowhere(self):
        _, problems = read("package P {\n  part x : Missing;\n  view v { expose Q::y; }\n}", "package Q;")
        self.assertEqual(problems, [(0, 2, 12, "cannot resolve `Missing`"), (0, 3, 19, "cannot resolve `Q::y`")])

    def test_elements_before_an_error_are_kept(self):
        roots, problems = read("package P { part a; part b = ; }")
        self.assertEqual([m.declared_name for m in roots["P"].children.elements], ["a", "b"])
        self.assertEqual(len(problems), 1)

    def test_bounds(self):
        deep = "package P {" * (reader.MAX_DEPTH + 1)
        _, problems = read(deep)
        self.assertEqual(problems[0][3], f"nesting deeper than {reader.MAX_DEPTH} levels")
        deep_expression = "attribute x = " + "(" * (reader.MAX_DEPTH + 1) + "1" + ")" * (reader.MAX_DEPTH + 1) + ";"
        self.assertEqual(read(deep_expression)[1][0][3], f"nesting deeper than {reader.MAX_DEPTH} levels")
        negations = "attribute x = " + "-" * (reader.MAX_DEPTH + 1) + "1;"
        self.assertEqual(read(negations)[1][0][3], f"nesting deeper than {reader.MAX_DEPTH} levels")
        long_text = " " * (reader.MAX_TEXT_CHARS + 1)
        self.assertEqual(read(long_text)[1], [(0, 1, 1, f"the text is longer than {reader.MAX_TEXT_CHARS} characters")])

    def test_import_cycles_and_long_import_chains_find_nothing(self):
        _, problems = read("package A { import B::*; part x : Nothing; } package B { import A::*; }")
        self.assertEqual(problems, [(0, 1, 35, "cannot resolve `Nothing`")])
        from _quarve import _sysml_references

        count = _sysml_references.MAX_LOOKUP_DEPTH + 5
        chain = " ".join(f"package P{i} {{ import P{i + 1}::*; }}" for i in range(count))
        _, problems = read(chain + f" package P{count} {{ part def End; }} package U {{ import P0::*; part e : End; }}")
        self.assertEqual([p[3] for p in problems], ["cannot resolve `End`"])

    def test_kerml_text_is_refused(self):
        parsed = reader.read_document("package P;", "file:///p.kerml", language="kerml")
        self.assertEqual([d.message for d in parsed.diagnostics], ["kerml text is outside the supported subset"])


if __name__ == "__main__":
    unittest.main()
