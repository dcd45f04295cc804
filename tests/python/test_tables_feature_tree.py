"""The feature tree of hierarchical views, traceability kinds and matrix edits, feature value kinds,
the row-tree and list utilities, session state, source links, multiplicity bounds and cell text
support."""

import re
import types
import unittest

import _bridge_probe as probe
import _quarve
from _quarve import core
from _quarve.builder import ModelBuilder

ALLOCATION, CONNECTION = 0, 1
OTHER, INTEGER, RATIONAL, BOOLEAN, UNSPECIFIED = range(5)


def tree(roots, include_reference=True, include_abstract=True, hide_ends=False, tracked=()):
    return probe.feature_tree("collect_tree_features", roots, include_reference, include_abstract, hide_ends,
                              list(tracked))


def eid(element):
    return str(element.element_id)


def shape(node):
    """A node as (name, [children]) with names in place of ids, for readable expectations."""
    ident, children, _ = node
    return (NAMES[ident], [shape(child) for child in children])


NAMES = {}


def named(*elements):
    for element in elements:
        NAMES[eid(element)] = element.declared_name
    return elements


class LinkedConnection(core.ConnectionUsage):
    """A connection whose features include the part features it links, as connection ends do."""

    linked = ()

    @property
    def features(self):
        return core.LazyIterator(lambda: self.owned_features.collect() + list(self.linked))


class OddDefinitions(core.PartUsage):
    @property
    def definitions(self):
        return core.LazyIterator(lambda: [object()])


def tree_model():
    b = ModelBuilder()
    b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
    std = b.package("Std")
    std_part = b.definition("StdPart", owner=std)
    b.usage("libraryFeature", owner=std_part)
    b.document("file:///model.sysml")
    pkg = b.package("P")
    m = types.SimpleNamespace(b=b, pkg=pkg, std_part=std_part)
    m.engine_def = b.definition("Engine", owner=pkg)
    m.piston = b.usage("piston", owner=m.engine_def)
    m.vehicle = b.definition("Vehicle", owner=pkg)
    m.engine = b.usage("engine", owner=m.vehicle, typed_by=m.engine_def)
    m.spare = b.usage("spare", owner=m.vehicle, typed_by=m.engine_def)
    m.wheel = b.usage("wheel", owner=m.vehicle)
    m.ref = b.usage("ref", owner=m.vehicle, reference=True)
    m.abstract_def = b.definition("Shape", owner=pkg, abstract=True)
    m.shaped = b.usage("shaped", owner=m.vehicle, typed_by=m.abstract_def)
    m.library_typed = b.usage("libraryTyped", owner=m.vehicle, typed_by=std_part)
    m.car = b.usage("car", owner=pkg, typed_by=m.vehicle)
    named(m.piston, m.engine, m.spare, m.wheel, m.ref, m.shaped, m.library_typed, m.car)
    return m


class FeatureTreeTest(unittest.TestCase):
    def test_children_follow_features_and_the_screening_rules(self):
        m = tree_model()
        for include_reference, include_abstract, expected in (
                (True, True, ["engine", "spare", "wheel", "ref", "shaped", "libraryTyped"]),
                (False, True, ["engine", "spare", "wheel", "shaped", "libraryTyped"]),
                (True, False, ["engine", "spare", "wheel", "ref", "libraryTyped"]),
        ):
            with self.subTest(include_reference=include_reference, include_abstract=include_abstract):
                result = tree([m.car], include_reference, include_abstract)
                (root,) = result["roots"]
                name, children = shape(root)
                self.assertEqual(name, "car")
                # The library feature inherited through `libraryTyped` never shows.
                self.assertEqual([c[0] for c in children], expected)
                self.assertEqual(dict(children)["engine"], [("piston", [])])
                self.assertEqual(result["path_after"], 0)

    def test_nodes_carry_their_single_project_definition(self):
        m = tree_model()
        both = m.b.usage("both", owner=m.pkg, typed_by=m.engine_def)
        m.b.specialize(both, m.vehicle, core.FeatureTyping)
        one_library = m.b.usage("oneLibrary", owner=m.pkg, typed_by=m.std_part)
        m.b.specialize(one_library, m.engine_def, core.FeatureTyping)
        roots = tree([m.car, both, one_library])["roots"]
        self.assertEqual(roots[0][2], eid(m.vehicle))
        self.assertIsNone(roots[1][2], "two project definitions give none")
        self.assertEqual(roots[2][2], eid(m.engine_def), "library definitions are not counted")
        piston = roots[0][1][0][1][0]
        self.assertIsNone(piston[2], "an untyped usage has no definition")
        found = probe.feature_tree("usage_single_definition", m.engine)
        self.assertEqual(found[0], eid(m.engine_def))
        self.assertIs(found[1], m.engine_def)

    def test_definitions_that_are_not_elements_are_an_internal_error(self):
        m = tree_model()
        odd = m.b.usage("odd", cls=OddDefinitions, owner=m.pkg)
        with self.assertRaises(RuntimeError) as caught:
            tree([odd])
        self.assertEqual(str(caught.exception),
                         "internal error: expected Element in definitions iterator, got: <class 'object'>")

    def test_a_feature_met_again_on_its_own_path_is_a_leaf_noted_once(self):
        b = ModelBuilder()
        b.document("file:///model.sysml")
        pkg = b.package("P")
        node_def = b.definition("Node", owner=pkg)
        nxt = b.usage("next", owner=node_def, typed_by=node_def)
        head = b.usage("head", owner=pkg, typed_by=node_def)
        other = b.usage("other", owner=pkg, typed_by=node_def)
        named(nxt, head, other)
        result = tree([head, other])
        self.assertEqual([shape(r) for r in result["roots"]],
                         [("head", [("next", [("next", [])])]), ("other", [("next", [("next", [])])])])
        leaf = result["roots"][0][1][0][1][0]
        self.assertIsNone(leaf[2], "a repeated node has no definition")
        self.assertEqual(result["repeated"], [("next", "P::Node::next", "PartUsage")])
        self.assertEqual(result["path_after"], 0)

    def test_features_with_one_qualified_name_are_noted_once(self):
        b = ModelBuilder()
        b.document("file:///a.sysml")
        left = b.definition("Loop", owner=b.package("P"))
        b.usage("self", owner=left, typed_by=left)
        b.document("file:///b.sysml")
        right = b.definition("Loop", owner=b.package("P"))
        b.usage("self", owner=right, typed_by=right)
        roots = [b.usage("a", owner=left.owner, typed_by=left), b.usage("b", owner=right.owner, typed_by=right)]
        self.assertEqual(tree(roots)["repeated"], [("self", "P::Loop::self", "PartUsage")])

    def test_a_chain_deeper_than_512_levels_is_cut_with_one_note(self):
        b = ModelBuilder()
        b.document("file:///deep.sysml")
        owner = b.package("P")
        chain = []
        for level in range(1, 601):
            owner = b.usage(f"f{level}", owner=owner)
            chain.append(owner)
        result = tree([chain[0]])
        depth, node = 1, result["roots"][0]
        while node[1]:
            (node,) = node[1]
            depth += 1
        self.assertEqual(depth, 512)
        self.assertEqual(node[0], eid(chain[511]))
        self.assertEqual([label[0] for label in result["too_deep"]], ["f513"])
        self.assertEqual(result["depth_note"], (
            "The model nests features deeper than the supported maximum of 512 levels; 1 feature(s) "
            "(first: `f513`) and everything below them were omitted from this view.", 1))
        self.assertIn(eid(chain[512]), result["elements"], "an omitted element is still recorded")
        self.assertNotIn(eid(chain[513]), result["elements"])
        self.assertEqual(result["path_after"], 0)

    def test_depth_note_names_the_first_by_qualified_name(self):
        labels = [("zeta", "P::z", "PartUsage"), ("alpha", "P::b", "PartUsage"), ("beta", "P::b", "PartUsage")]
        note, count = probe.feature_tree("feature_depth_note", labels)
        self.assertIn("3 feature(s) (first: `alpha`)", note)
        self.assertEqual(count, 3)
        self.assertIsNone(probe.feature_tree("feature_depth_note", []))

    def test_connections_and_their_ends_are_left_out(self):
        b = ModelBuilder()
        b.document("file:///model.sysml")
        pkg = b.package("P")
        part = b.usage("part", owner=pkg)
        port_a = b.usage("a", cls=core.PortUsage, owner=part)
        port_b = b.usage("b", cls=core.PortUsage, owner=part)
        link = b.usage("link", cls=LinkedConnection, owner=part)
        link.linked = (port_a,)
        named(part, port_a, port_b, link)
        for hide, expected in ((True, ["b"]), (False, ["a", "b"])):
            with self.subTest(hide=hide):
                (root,) = tree([part], hide_ends=hide)["roots"]
                self.assertEqual([c[0] for c in shape(root)[1]], expected)
        self.assertEqual(probe.feature_tree("connection_end_ids", [port_a, link]), [eid(port_a)])

    def test_tracked_definitions_move_from_unreached_to_reached_to_reached_again(self):
        m = tree_model()
        untouched = m.b.definition("Untouched", owner=m.pkg)
        result = tree([m.car], tracked=[eid(m.engine_def), eid(m.vehicle), eid(untouched)])
        self.assertEqual(result["unreached"], [eid(untouched)])
        self.assertEqual(result["reached"], sorted([eid(m.engine_def), eid(m.vehicle)]))
        # `engine` and `spare` both use Engine.
        self.assertEqual(result["reached_again"], [eid(m.engine_def)])
        self.assertEqual(tree([m.car])["reached"], [], "nothing is counted without tracked definitions")

    def test_a_failed_read_ends_the_collection_with_its_error(self):
        class Broken(core.PartUsage):
            @property
            def is_reference(self):
                raise KeyError("unreadable")

            @is_reference.setter
            def is_reference(self, value):
                pass

        m = tree_model()
        m.b.usage("broken", cls=Broken, owner=m.piston)
        with self.assertRaises(KeyError):
            probe.feature_tree("collect_tree_features", [m.car], False, True, False, [])

    def test_labels_and_document_tiers(self):
        m = tree_model()
        self.assertEqual(probe.feature_tree("element_note_label", m.engine), ("engine", "P::Vehicle::engine",
                                                                               "PartUsage"))
        unnamed = core.PartUsage()
        m.b.package("Q").children.add(core.OwningMembership(), unnamed)
        self.assertEqual(probe.feature_tree("element_note_label", unnamed), ("", "", "PartUsage"))
        for element, project, outside in ((m.engine, True, True), (m.std_part, False, False)):
            self.assertEqual(probe.feature_tree("is_project_element", element), project)
            self.assertEqual(probe.feature_tree("is_not_standard_library_element", element), outside)


def derivation_model(short_names=("derivation", "original", "derive")):
    b = ModelBuilder()
    b.document("file:///Metadata.sysml", tier=core.DocumentTier.StandardLibrary)
    lib = b.package("RequirementDerivation")
    defs = {name: b.definition(name.capitalize(), cls=core.MetadataDefinition, owner=lib, short_name=name)
            for name in short_names}
    b.document("file:///model.sysml")
    pkg = b.package("P")
    # A project definition with the right short name is not looked at.
    b.definition("Local", cls=core.MetadataDefinition, owner=pkg, short_name="derivation")
    m = types.SimpleNamespace(b=b, pkg=pkg, defs=defs)
    m.req = b.usage("req", cls=core.RequirementUsage, owner=pkg)
    m.sub = b.usage("sub", cls=core.RequirementUsage, owner=m.req)
    m.other = b.usage("other", cls=core.RequirementUsage, owner=pkg)
    m.model = b.build()
    return m


def subsetted(end):
    (relationship,) = end.heritage.relationships
    assert isinstance(relationship, core.ReferenceSubsetting)
    (target,) = end.heritage.elements
    return target.chaining_features or [target]


class TraceabilityTest(unittest.TestCase):
    def test_kinds(self):
        m = derivation_model()
        derived = probe.feature_tree("append_derivation", m.model, m.pkg, [m.req], [m.other])
        for element, expected in ((core.AllocationUsage(), (ALLOCATION, "Allocation")),
                                  (core.ConnectionUsage(), (CONNECTION, "Connection")),
                                  (derived, (CONNECTION, "Connection")), (core.PartUsage(), None)):
            with self.subTest(element=type(element).__name__):
                self.assertEqual(probe.feature_tree("traceability_kind", element), expected)

    def test_append_traceability_subsets_one_feature_or_a_chain_per_end(self):
        m = derivation_model()
        for cls in ("ConnectionUsage", "AllocationUsage"):
            with self.subTest(cls=cls):
                link = probe.feature_tree("append_traceability", _quarve.core, [m.req, m.sub], [m.other], m.pkg, cls)
                self.assertIs(type(link), getattr(core, cls))
                self.assertIs(m.pkg.children.elements[-1], link)
                first, second = link.declared_ends
                self.assertEqual(subsetted(first), [m.req, m.sub])
                self.assertEqual(subsetted(second), [m.other])

    def test_a_class_that_is_no_connector_fails_after_appending(self):
        m = derivation_model()
        before = len(m.pkg.children.elements)
        with self.assertRaises(TypeError):
            probe.feature_tree("append_traceability", _quarve.core, [m.req], [m.other], m.pkg, "PartUsage")
        self.assertEqual(len(m.pkg.children.elements), before + 1)
        self.assertIsInstance(m.pkg.children.elements[-1], core.PartUsage)

    def test_append_derivation_marks_the_connection_and_its_ends(self):
        m = derivation_model()
        connection = probe.feature_tree("append_derivation", m.model, m.pkg, [m.req], [m.req, m.sub])
        self.assertIs(type(connection), core.ConnectionUsage)
        self.assertIs(m.pkg.children.elements[-1], connection)
        (marker,) = connection.prefixes.elements
        self.assertIs(marker.metadata_definition, m.defs["derivation"])
        ends = [e for e in connection.children.elements if isinstance(e, core.Usage)]
        self.assertEqual(len(ends), 2)
        for end, definition, chain in ((ends[0], "original", [m.req]), (ends[1], "derive", [m.req, m.sub])):
            self.assertTrue(end.is_end)
            self.assertIsInstance(end.owning_membership, core.FeatureMembership)
            (end_marker,) = end.prefixes.elements
            self.assertIs(end_marker.metadata_definition, m.defs[definition])
            self.assertEqual(subsetted(end), chain)

    def test_missing_metadata_fails_before_anything_is_appended(self):
        for present, message in ((("original", "derive"), "Derivation metadata definition not found"),
                                 (("derivation", "derive"), "Original metadata definition not found"),
                                 (("derivation", "original"), "Derive metadata definition not found")):
            with self.subTest(message=message):
                m = derivation_model(present)
                before = len(m.pkg.children.elements)
                with self.assertRaises(RuntimeError) as caught:
                    probe.feature_tree("append_derivation", m.model, m.pkg, [m.req], [m.other])
                self.assertEqual(str(caught.exception), "internal error: " + message)
                self.assertEqual(len(m.pkg.children.elements), before)
        self.assertEqual(probe.feature_tree("derive_metadata_missing_error"),
                         "internal error: Derive metadata definition not found")

    def test_metadata_definitions_are_found_by_declared_short_name_only(self):
        m = derivation_model(("original",))
        m.b.definition("derivation", cls=core.MetadataDefinition, owner=m.defs["original"].owner)
        self.assertIsNone(probe.feature_tree("find_metadata_definition", m.model, "derivation"))
        self.assertIs(probe.feature_tree("find_metadata_definition", m.model, "original"), m.defs["original"])


def typing_model():
    b = ModelBuilder()
    b.document("file:///ScalarValues.sysml", tier=core.DocumentTier.StandardLibrary)
    scalars = b.package("ScalarValues")
    m = types.SimpleNamespace(b=b)
    for name in ("Boolean", "String", "Integer", "Natural", "Positive", "Real", "Rational", "Complex"):
        setattr(m, name, b.definition(name, cls=core.Definition, owner=scalars))
    b.document("file:///model.sysml")
    m.pkg = b.package("P")
    m.colour = b.definition("Colour", cls=core.EnumerationDefinition, owner=m.pkg)
    m.flag = b.definition("Flag", cls=core.Definition, owner=m.pkg)
    b.specialize(m.flag, m.Boolean)
    return m


def attribute(m, typed_by=None, value=None, implied=None):
    usage = m.b.usage("a", cls=core.AttributeUsage, owner=m.pkg, typed_by=typed_by)
    if implied is not None:
        m.b.specialize(usage, implied, core.FeatureTyping, implied=True)
    if value is not None:
        m.b.value(usage, m.b.literal(value))
    return usage


def redefinition_chain(m, length, last_typed_by):
    """f0 redefines f1 … redefines f(length-1), which is typed by `last_typed_by`."""
    features = [attribute(m) for _ in range(length - 1)] + [attribute(m, last_typed_by)]
    for feature, redefined in zip(features, features[1:]):
        m.b.redefine(feature, redefined)
    return features[0]


class FeatureValueKindTest(unittest.TestCase):
    def test_boolean_features(self):
        m = typing_model()
        boolean = attribute(m, m.Boolean)
        redefining = attribute(m)
        m.b.redefine(redefining, boolean)
        cycle_a, cycle_b = attribute(m), attribute(m)
        m.b.redefine(cycle_a, cycle_b)
        m.b.redefine(cycle_b, cycle_a)
        for feature, expected, why in ((boolean, True, "typed ScalarValues::Boolean"),
                                       (attribute(m, m.flag), False, "only typing targets are compared"),
                                       (attribute(m, value=True, implied=m.Integer), True, "boolean literal"),
                                       (attribute(m, value=1), False, "integer literal"),
                                       (attribute(m, implied=m.Boolean), False, "implied typing"),
                                       (redefining, True, "redefines a boolean"), (cycle_a, False, "cycle")):
            with self.subTest(why):
                self.assertIs(probe.feature_tree("is_boolean_feature", feature), expected)

    def test_value_kinds(self):
        m = typing_model()
        natural = attribute(m, m.Natural)
        redefining = attribute(m, m.colour)
        m.b.redefine(redefining, natural)
        for feature, expected, why in (
                (natural, INTEGER, "typed Natural"),
                (attribute(m, m.Complex), RATIONAL, "typed Complex"),
                (redefining, INTEGER, "typed by an enumeration, redefining a Natural"),
                (attribute(m, m.colour), OTHER, "typed by an enumeration, no value"),
                (attribute(m), UNSPECIFIED, "untyped, no value"),
                (attribute(m, implied=m.Integer), UNSPECIFIED, "implied typing only"),
                (attribute(m, value=3), RATIONAL, "untyped, integer value"),
                (attribute(m, value="x"), OTHER, "untyped, string value"),
                (attribute(m, m.String, 3), INTEGER, "typed String, integer value"),
                (attribute(m, m.String, 3.5), RATIONAL, "typed String, rational value"),
                (attribute(m, m.String, "x"), OTHER, "typed String, string value"),
                (attribute(m, m.Boolean, True), OTHER, "typed Boolean, boolean value"),
        ):
            with self.subTest(why):
                self.assertEqual(probe.feature_tree("feature_value_kind", feature), expected)

    def test_typing_queries_follow_redefinitions_and_stop(self):
        m = typing_model()
        a, b = attribute(m), attribute(m)
        m.b.redefine(a, b)
        m.b.redefine(b, a)
        self.assertFalse(probe.feature_tree("has_explicit_typing", a))
        self.assertIsNone(probe.feature_tree("numeric_kind_from_typing", a))
        real = attribute(m)
        m.b.redefine(real, attribute(m, m.Real))
        self.assertTrue(probe.feature_tree("has_explicit_typing", real))
        self.assertEqual(probe.feature_tree("numeric_kind_from_typing", real), RATIONAL)
        self.assertIsNone(probe.feature_tree("numeric_kind_from_typing", attribute(m, m.String)))

    def test_at_most_4096_features_are_visited(self):
        m = typing_model()
        for length, expected in ((4096, True), (4097, False)):
            with self.subTest(length=length):
                self.assertIs(probe.feature_tree("has_explicit_typing", redefinition_chain(m, length, m.Integer)),
                              expected)
        self.assertTrue(probe.feature_tree("is_boolean_feature", redefinition_chain(m, 4096, m.Boolean)))
        self.assertFalse(probe.feature_tree("is_boolean_feature", redefinition_chain(m, 4097, m.Boolean)))

    def test_a_rational_cast_to_a_foreign_object_is_a_type_error(self):
        class OddLiteral(core.LiteralString):
            def try_cast(self, cls):
                return object() if cls is core.LiteralRational else super().try_cast(cls)

        m = typing_model()
        feature = attribute(m)
        m.b.value(feature, OddLiteral("x"))
        with self.assertRaises(TypeError):
            probe.feature_tree("feature_value_kind", feature)


class RowTreeUtilitiesTest(unittest.TestCase):
    def test_definition_counts_and_index(self):
        m = tree_model()
        counts, repeated, index = probe.feature_tree("definition_counts", [m.car], True, True, False, [])
        self.assertEqual(counts, {eid(m.vehicle): 1, eid(m.engine_def): 2, eid(m.abstract_def): 1})
        self.assertEqual(repeated, [eid(m.engine_def)])
        self.assertEqual(index, {eid(m.vehicle): m.vehicle, eid(m.engine_def): m.engine_def,
                                 eid(m.abstract_def): m.abstract_def})

    def test_row_elements_in_tree_order(self):
        a, b, c, d, e = (core.PartUsage(name) for name in "abcde")
        plan = [(a, [(b, [(c, [])]), (d, [])]), (e, [])]
        self.assertEqual(probe.feature_tree("collect_row_elements", plan), [a, b, c, d, e])
        self.assertEqual(probe.feature_tree("elements_from_objects", [a, e]), [a, e])
        self.assertEqual(probe.feature_tree("elements_from_objects", []), [])

    def test_lists(self):
        self.assertEqual(probe.feature_tree("close_file_name_group", [["a"], ["b", "c"], [], ["d", "e", "f"]]),
                         [["b", "c"], ["d", "e", "f"]])
        self.assertEqual(probe.feature_tree("quote_each", [("x", "P::x", "PartUsage"), ("", "", "Element")]),
                         ["`x`", "``"])
        self.assertEqual(probe.feature_tree("present_value_texts", [(True, "1"), (False, "gone"), (True, "")]),
                         ["1", ""])

    def test_new_session_state(self):
        first, empty = probe.feature_tree("new_session_state")
        second, _ = probe.feature_tree("new_session_state")
        self.assertTrue(empty)
        self.assertRegex(first, r"\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\Z")
        self.assertNotEqual(first, second)


class UnreadableDocument(core.PartUsage):
    @property
    def document(self):
        raise RuntimeError("no document")


def located_model():
    b = ModelBuilder()
    b.document("file:///std.sysml", tier=core.DocumentTier.StandardLibrary)
    m = types.SimpleNamespace(b=b)
    m.library = b.usage("lib", owner=b.package("Std"))
    b.located(m.library, (2, 4), (3, 0))
    b.document("file:///model.sysml")
    m.pkg = b.package("P")
    m.part = b.usage("part", owner=m.pkg, short_name="p")
    b.located(m.part, (2, 4), (3, 0), fields={"declared_name": [((2, 9), (2, 13))]})
    m.at_origin = b.usage("origin", owner=m.pkg)
    b.located(m.at_origin, (0, 0), (0, 6), fields={"declared_name": [((0, 0), (0, 6))]})
    m.unlocated = b.usage("floating", owner=m.pkg)
    m.anonymous = b.usage(None, owner=m.pkg)
    m.far = b.usage("far", owner=m.pkg)
    b.located(m.far, (2**32, 0), (2**32, 3), fields={"declared_name": [((2**32, -1), (2**32, 3))]})
    return m


class SourceLinkTest(unittest.TestCase):
    def test_name_ranges_and_their_links(self):
        m = located_model()
        url = "file:///model.sysml"
        self.assertEqual(probe.feature_tree("name_range", m.part, False), (
            {"url": url, "start": (2, 9), "end": (2, 13)},
            [{"url": url, "line": 3, "character": 10, "end_line": 3, "end_character": 14}]))
        origin_link = probe.feature_tree("name_range", m.at_origin, False)[1]
        self.assertEqual((origin_link[0]["line"], origin_link[0]["character"]), (1, 1))
        far_range, far_links = probe.feature_tree("name_range", m.far, False)
        self.assertEqual((far_range["start"], far_range["end"]), ((0, 0), (0, 3)), "out of range reads as 0")
        self.assertEqual(far_links[0]["line"], 1)
        for element, short in ((m.anonymous, False), (m.at_origin, True)):
            self.assertEqual(probe.feature_tree("name_range", element, short), (None, []))

    def test_source_ranges_and_links(self):
        m = located_model()
        self.assertEqual(probe.feature_tree("read_source_range", m.part),
                         {"url": "file:///model.sysml", "start": (3, 5), "end": (4, 1)})
        self.assertEqual(probe.feature_tree("element_source_link", m.part),
                         {"url": "file:///model.sysml", "line": 3, "character": 5, "end_line": 4, "end_character": 1})
        self.assertEqual(probe.feature_tree("read_source_range", m.far)["start"], (None, 1))
        broken = m.b.usage("broken", cls=UnreadableDocument, owner=m.pkg)
        for element in (m.library, m.unlocated, m.far, broken):
            with self.subTest(element=element):
                self.assertIsNone(probe.feature_tree("element_source_link", element))
        self.assertIsNone(probe.feature_tree("read_source_range", m.library))
        with self.assertRaises(RuntimeError):
            probe.feature_tree("read_source_range", broken)

    def test_multiplicity_bounds(self):
        def bounds(lower, upper):
            return probe.feature_tree("read_multiplicity_bounds",
                                      types.SimpleNamespace(cached_lower_bound=lower, cached_upper_bound=upper))

        warning = "Invalid multiplicity: lower bound ({}) must be less than or equal to upper bound ({})"
        for lower, upper, expected in (
                (1, 5, (1, 4, [])),
                (3, 1, (3, 0, [(warning.format(3, 0), 3, 0)])),
                (7, None, (7, None, [])),
                (2**40, 0, (2**40, -1, [(warning.format(2147483647, -1), 2147483647, -1)])),
                (0, -2**63, (0, -2**63, [(warning.format(0, 2147483647), 0, 2147483647)])),
        ):
            with self.subTest(lower=lower, upper=upper):
                self.assertEqual(bounds(lower, upper), expected)
        self.assertEqual(probe.feature_tree("read_multiplicity_bounds", core.MultiplicityRange(0, None)), (0, None, []))
        with self.assertRaises(TypeError):
            bounds(None, 2)
        self.assertEqual(probe.feature_tree("invalid_multiplicity_warning", 3, -1), (warning.format(3, -1), 3, -1))


class CellSupportTest(unittest.TestCase):
    def test_library_cells_become_read_only(self):
        for editable, note, expected in ((True, "old", (False, "Library elements are read-only.")),
                                         (True, None, (False, "Library elements are read-only.")),
                                         (False, "kept", (False, "kept")), (False, None, (False, None))):
            with self.subTest(editable=editable, note=note):
                self.assertEqual(probe.feature_tree("library_elements_read_only_error", editable, note), expected)

    def test_image_references_split_the_text(self):
        def image(alt, target):
            return ("image", alt, target, None, False)

        for text, expected in (
                ("see ![a [b]\nc](img.png) here", [("text", "see "), image("a [b]\nc", "img.png"), ("text", " here")]),
                ("![x](y)", [image("x", "y")]),
                ("lead ![1](a) ![2](b)", [("text", "lead "), image("1", "a"), ("text", " "), image("2", "b")]),
                ("![x] (y)", []),
                ("![x](y", []),
                ("plain text", []),
                ("![x](y) ![z](w", [image("x", "y"), ("text", " ![z](w")]),
                ("ä ![ü](ö)", [("text", "ä "), image("ü", "ö")]),
        ):
            with self.subTest(text=text):
                self.assertEqual(probe.feature_tree("split_image_links", text), expected)


if __name__ == "__main__":
    unittest.main()
