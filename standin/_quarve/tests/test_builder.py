"""Models put together with the builder: ownership, names, heritage, views, queries."""

import types
import unittest
import uuid

from _quarve import DocumentKind, core
from _quarve.builder import ModelBuilder


def vehicle_model():
    b = ModelBuilder()
    b.document("file:///lib.sysml", tier=core.DocumentTier.StandardLibrary)
    base = b.definition("Base", owner=b.package("Lib"))
    b.document("file:///vehicle.sysml")
    pkg = b.package("Vehicles")
    car_def = b.definition("Car", owner=pkg, abstract=True)
    b.specialize(car_def, base)
    wheel = b.usage("wheel", owner=car_def, reference=True)
    car = b.usage("car", owner=pkg, typed_by=car_def)
    view = b.usage("cars", cls=core.ViewUsage, owner=pkg)
    b.expose(view, pkg, members=True)
    return types.SimpleNamespace(builder=b, model=b.build(), pkg=pkg, car_def=car_def, car=car, wheel=wheel,
                                 view=view, base=base)


class BuilderTest(unittest.TestCase):
    def test_names_paths_and_ownership(self):
        m = vehicle_model()
        self.assertEqual(str(m.wheel.qualified_name), "Vehicles::Car::wheel")
        self.assertEqual(str(m.wheel.path), "Vehicles/Car/wheel")
        self.assertIs(m.wheel.owning_type, m.car_def)
        self.assertIsInstance(m.wheel.owning_feature_membership, core.FeatureMembership)
        self.assertIs(m.wheel.document, m.car.document)
        self.assertFalse(m.car.is_library_element)
        self.assertTrue(m.base.is_library_element)
        self.assertIsInstance(m.car.element_id, uuid.UUID)
        self.assertNotEqual(m.car.element_id, m.wheel.element_id)

    def test_anonymous_elements(self):
        b = ModelBuilder()
        b.document("file:///a.sysml")
        pkg = b.package("P")
        anonymous = b.usage(None, owner=pkg)
        self.assertIsNone(anonymous.qualified_name)
        self.assertEqual(str(anonymous.path), "P/#0")

    def test_heritage_and_features(self):
        m = vehicle_model()
        self.assertEqual(list(m.car.definitions), [m.car_def])
        self.assertIsInstance(m.car.heritage.relationships[0], core.FeatureTyping)
        self.assertEqual(m.car.features.collect(), [m.wheel])
        self.assertEqual(m.car.owned_features.collect(), [])
        self.assertTrue(m.car_def.specializes(m.base))

    def test_redefined_features_are_not_inherited_twice(self):
        m = vehicle_model()
        own_wheel = m.builder.usage("wheel", owner=m.car)
        m.builder.redefine(own_wheel, m.wheel)
        self.assertEqual(m.car.features.collect(), [own_wheel])

    def test_node_query_is_a_generator_limited_by_kind(self):
        m = vehicle_model()
        nodes = m.model.nodes(core.Definition, include_subtypes=True)
        self.assertIsInstance(nodes, types.GeneratorType)
        self.assertEqual(list(nodes), [m.base, m.car_def])
        self.assertEqual(list(m.model.nodes(core.Definition)), [])
        self.assertEqual(list(m.model.nodes(core.PartDefinition, considered_document_kinds=DocumentKind.USER)),
                         [m.car_def])
        with self.assertRaises(TypeError):
            list(m.model.nodes(core.Element, considered_document_kinds="ALL"))

    def test_node_query_follows_every_change_of_the_ownership_tree(self):
        m = vehicle_model()
        parts = lambda: list(m.model.nodes(core.PartUsage))  # noqa: E731
        self.assertEqual(parts(), [m.wheel, m.car])
        truck = m.builder.usage("truck", owner=m.pkg)
        self.assertEqual(parts(), [m.wheel, m.car, truck])
        m.car_def.children.remove_element(m.wheel)
        self.assertEqual(parts(), [m.car, truck])
        _, appended = m.car.children.append(core.OwningMembership, core.PartUsage)
        self.assertEqual(parts(), [m.car, appended, truck])
        m.car._comments.append(core.PartUsage("noted"))
        self.assertEqual([p.name for p in parts()], ["car", None, "noted", "truck"])
        document = m.pkg.document
        document.roots = [r for r in document.roots if r is not m.pkg]
        self.assertEqual(parts(), [])
        document.roots.append(m.pkg)
        self.assertEqual(len(parts()), 4)

    def test_exposed_elements_are_lazy_and_single_use(self):
        m = vehicle_model()
        exposed = m.view.exposed_elements
        self.assertIs(type(exposed), core.LazyImportsIterator)
        self.assertEqual(exposed.collect(), [m.car_def, m.car, m.view])
        self.assertEqual(list(exposed), [])

    def test_container_view_is_a_live_sequence(self):
        m = vehicle_model()
        elements = m.pkg.children.elements
        self.assertEqual(len(elements), 3)
        m.builder.usage("truck", owner=m.pkg)
        self.assertEqual(elements[3].name, "truck")

    def test_editing_calls(self):
        m = vehicle_model()
        membership, connection = m.pkg.children.append(core.OwningMembership, core.ConnectionUsage)
        self.assertIs(type(membership), core.OwningMembership)
        self.assertIs(connection.owner, m.pkg)
        end_membership, end = connection.declared_ends.append()
        self.assertIsInstance(end_membership, core.EndFeatureMembership)
        rel, target = end.heritage.append(core.ReferenceSubsetting, m.car, core.NameID.Regular)
        self.assertIs(connection.source_feature, m.car)
        self.assertEqual(connection.target_features.collect(), [])
        _, second = connection.declared_ends.append()
        second.heritage.append(core.ReferenceSubsetting, m.wheel, core.NameID.Regular)
        self.assertEqual(connection.target_features.collect(), [m.wheel])
        rel, chained = end.heritage.append_chain(core.ReferenceSubsetting, [m.car, m.wheel])
        self.assertIs(chained.feature_target, m.wheel)
        self.assertTrue(m.pkg.children.remove_element(connection))
        self.assertFalse(m.pkg.children.remove_element(connection))
        with self.assertRaises(TypeError):
            end.heritage.append(core.ReferenceSubsetting, m.car, 0)

    def test_member_lookup_and_casts(self):
        m = vehicle_model()
        self.assertIs(m.pkg.get_member("car"), m.car)
        self.assertIsNone(m.pkg.get_member("bus"))
        self.assertIs(m.car.try_cast(core.Usage), m.car)
        self.assertIsNone(m.car.try_cast(core.Definition))
        self.assertTrue(m.car_def.isinstance(core.Definition))
        with self.assertRaises(TypeError):
            m.car.try_cast(None)

    def test_documentation_and_source_segments(self):
        m = vehicle_model()
        m.builder.documentation(m.car, "A car.")
        self.assertEqual([d.body for d in m.car.documentation.collect()], ["A car."])
        m.builder.located(m.car, (3, 4), (3, 20), {"declared_name": [((3, 9), (3, 12))]})
        segment = core.DocumentSegment.from_node_field(m.car, "declared_name", 0)
        self.assertEqual((segment.range.start.line, segment.range.end.character), (3, 12))
        with self.assertRaises(ValueError):
            core.DocumentSegment.from_node_field(m.wheel, "declared_name", 0)


if __name__ == "__main__":
    unittest.main()
