"""Class cells, instance tests, checked casts and upcasts of the model bridge."""

import os
import sys
import tempfile
import textwrap
import unittest

import _bridge_probe as probe
from _quarve import core

from bridge_fixtures import run_isolated, small_model, standin_dir


class CastTest(unittest.TestCase):
    def setUp(self):
        self.m = small_model()

    def test_subclass_instances_pass_every_form(self):
        for form in ("owned", "ref", "into", "optional"):
            with self.subTest(form=form):
                self.assertIs(probe.cast("Element", form, self.m.car), self.m.car)
                self.assertIs(probe.cast("Usage", form, self.m.view), self.m.view)
        self.assertTrue(probe.is_instance("Type", self.m.car))
        self.assertIs(probe.type_object("Model"), type(self.m.model))

    def test_refused_objects(self):
        self.assertFalse(probe.is_instance("Element", None))
        self.assertIsNone(probe.cast("Element", "optional", None))
        cases = [("Element", None, "'None' is not an instance of 'Element'"),
                 ("Element", 5, "'int' object is not an instance of 'Element'"),
                 ("Usage", self.m.car_def, "'PartDefinition' object is not an instance of 'Usage'")]
        for name, obj, message in cases:
            for form in ("owned", "ref", "into"):
                with self.subTest(obj=obj, form=form):
                    with self.assertRaises(TypeError) as raised:
                        probe.cast(name, form, obj)
                    self.assertEqual(str(raised.exception), message)

    def test_failed_cast_into_releases_the_reference_once(self):
        obj = object()
        before = sys.getrefcount(obj)
        for _ in range(100):
            with self.assertRaises(TypeError):
                probe.cast("Element", "into", obj)
        self.assertEqual(sys.getrefcount(obj), before)

    def test_upcast_of_a_feature(self):
        self.assertIs(probe.upcast_to_element("ref", self.m.car), self.m.car)
        self.assertIs(probe.upcast_to_element("into", self.m.car), self.m.car)


class ClassLookupTest(unittest.TestCase):
    """Each scenario runs in a fresh interpreter, since class cells live as long as the process."""

    def test_package_missing_then_importable(self):
        run_isolated(self, f"""
            import sys
            import _bridge_probe as probe
            try:
                import _quarve
                raise SystemExit("the stand-in should not be importable here")
            except ImportError:
                pass
            assert probe.is_instance("Element", object()) is False
            assert probe.type_object("Element") is None
            for form in ("owned", "ref", "into"):
                try:
                    probe.cast("Element", form, 5)
                    raise SystemExit("cast should fail")
                except TypeError as e:
                    assert str(e) == "'int' object is not an instance of None", str(e)
            try:
                probe.enum_from_py("DocumentTier", None)
                raise SystemExit("enum conversion should fail")
            except ImportError:
                pass
            sys.path.insert(0, {standin_dir()!r})
            from _quarve import core
            element = core.Element("e")
            assert probe.is_instance("Element", element)
            assert probe.cast("Element", "owned", element) is element
            assert probe.type_object("Element") is core.Element
        """)

    def test_attribute_that_is_not_a_class_then_a_class(self):
        run_isolated(self, """
            import sys, types
            import _bridge_probe as probe
            package = types.ModuleType("_quarve"); package.__path__ = []
            core = types.ModuleType("_quarve.core"); core.Element = 5
            package.core = core
            sys.modules.update({"_quarve": package, "_quarve.core": core})
            assert probe.is_instance("Element", 5) is False
            assert probe.type_object("Element") is None
            class Element: pass
            core.Element = Element
            assert probe.is_instance("Element", Element())
            core.Element = 5
            assert probe.type_object("Element") is Element, "a filled cell is never replaced"
        """)

    def test_raising_instance_check_counts_as_false(self):
        run_isolated(self, """
            import sys, types
            import _bridge_probe as probe
            class Raising(type):
                def __instancecheck__(cls, obj):
                    raise RuntimeError("boom")
            core = types.ModuleType("_quarve.core")
            core.Element = Raising("Element", (), {})
            package = types.ModuleType("_quarve"); package.__path__ = []; package.core = core
            sys.modules.update({"_quarve": package, "_quarve.core": core})
            assert probe.is_instance("Element", 1) is False
            assert sys.exc_info() == (None, None, None)
            try:
                probe.cast("Element", "owned", 1)
                raise SystemExit("cast should fail")
            except TypeError as e:
                assert str(e) == "'int' object is not an instance of 'Element'", str(e)
        """)

    def test_broken_upcast_is_an_exception_not_a_crash(self):
        out = run_isolated(self, """
            import sys, types
            import _bridge_probe as probe
            core = types.ModuleType("_quarve.core")
            class Element: pass
            class Feature: pass  # not declared a subclass of Element
            core.Element, core.Feature = Element, Feature
            package = types.ModuleType("_quarve"); package.__path__ = []; package.core = core
            sys.modules.update({"_quarve": package, "_quarve.core": core})
            for form in ("ref", "into"):
                try:
                    probe.upcast_to_element(form, Feature())
                except BaseException as e:
                    print(type(e).__name__, str(e).split(":")[0])
        """)
        self.assertEqual(out.splitlines(), ["PanicException Upcast invariant"] * 2)

    def test_two_threads_share_one_lookup(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, "_quarve"))
            open(os.path.join(tmp, "_quarve", "__init__.py"), "w").close()
            with open(os.path.join(tmp, "_quarve", "core.py"), "w") as f:
                f.write(textwrap.dedent("""
                    import builtins, time
                    builtins.imports = getattr(builtins, "imports", 0) + 1
                    time.sleep(0.3)
                    class Element: pass
                """))
            out = run_isolated(self, """
                import builtins, threading
                import _bridge_probe as probe
                results = []
                threads = [threading.Thread(target=lambda: results.append(probe.type_object("Element")))
                           for _ in range(2)]
                for t in threads: t.start()
                for t in threads: t.join()
                assert results[0] is results[1] and results[0] is not None
                print(builtins.imports)
            """, extra_path=[tmp])
        self.assertEqual(out.strip(), "1")


if __name__ == "__main__":
    unittest.main()
