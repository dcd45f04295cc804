"""The environment and source-listing functions on real environments."""

import os
import tempfile
import unittest
import zipfile

import _bundra_core as bundra_core
import bundra

from bundra_fixtures import make_project


class EnvTestCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self._tmp.name)
        self.env = os.path.join(self.root, "env")

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)


class EnvironmentFunctions(EnvTestCase):
    def test_create_list_and_install_from_a_directory_and_an_archive(self):
        bundra_core.do_env_py_local_dir(self.env)
        self.assertEqual(bundra_core.do_env_projects_py(self.env), [])
        make_project(self.path("geo"), "geo", "1.0.0")
        make_project(self.path("kp"), "kp", "2.0.0")
        bundra_core.do_build_py(self.path("kp.kpar"), self.path("kp"), None)
        bundra_core.do_env_install_path_py(self.env, "urn:kpar:geo", self.path("geo"))
        bundra_core.do_env_install_path_py(self.env, "urn:kpar:kp", self.path("kp.kpar"))
        entries = bundra_core.do_env_projects_py(self.env)
        self.assertEqual([(e["name"], e["version"], e["identifiers"], list(e["checksum"])) for e in entries],
                         [("geo", "1.0.0", ["urn:kpar:geo"], ["src_cksum"]),
                          ("kp", "2.0.0", ["urn:kpar:kp"], ["kpar_cksum"])])
        for entry, source in zip(entries, ("geo.sysml", "kp.sysml")):
            self.assertTrue(os.path.isfile(os.path.join(self.env, entry["path"], source)))

    def test_creation_refusals(self):
        os.makedirs(self.env)
        with self.assertRaises(FileExistsError) as exists:
            bundra_core.do_env_py_local_dir(self.env)
        self.assertEqual(str(exists.exception), f"refusing to overwrite `{self.env}`")
        orphan = self.path("no", "env")
        with self.assertRaises(OSError) as caught:
            bundra_core.do_env_py_local_dir(orphan)
        failure = str(caught.exception).removeprefix("environment write error: ")
        self.assertTrue(failure.startswith(f"failed to create directory\n  `{orphan}`:\n  "), failure)
        self.assertTrue(str(caught.exception).endswith(f"  caused by: {failure.split('  caused by: ')[0]}\n"))
        with self.assertRaises(bundra.EnvError):
            bundra_core.do_env_projects_py(self.env)

    def test_install_refusals_in_order(self):
        bundra_core.do_env_py_local_dir(self.env)
        os.makedirs(self.path("meta_only"))
        with open(self.path("meta_only", ".meta.json"), "w", encoding="utf-8") as f:
            f.write('{"index": {}, "created": "2024-01-01T00:00:00Z"}')
        make_project(self.path("geo"), "geo", "1.0.0")
        with zipfile.ZipFile(self.path("bare.kpar"), "w") as archive:
            archive.writestr(".meta.json", '{"index": {}, "created": "2024-01-01T00:00:00Z"}')
            archive.writestr("bare.sysml", "package Bare;")
        cases = [
            (self.path("missing_env"), "urn:kpar:x", self.path("geo"), bundra.EnvError, None),
            (self.env, "urn:kpar:x", self.path("nothing"), OSError, "failed to get metadata for\n"),
            (self.env, "urn:kpar:x", self.path("meta_only"), RuntimeError,
             f"project at {self.path('meta_only')} lacks project information"),
            (self.env, "urn:kpar:x", self.path("bare.kpar"), RuntimeError,
             f"project at `{self.path('bare.kpar')}` lacks project information"),
            (self.env, "not an iri", self.path("geo"), RuntimeError, "failed to parse `not an iri` as IRI"),
        ]
        for env, iri, location, kind, start in cases:
            with self.subTest(location=location, kind=kind):
                with self.assertRaises(kind) as caught:
                    bundra_core.do_env_install_path_py(env, iri, location)
                if start is not None:
                    self.assertTrue(str(caught.exception).startswith(start), str(caught.exception))
                if start is not None and start.endswith("information"):
                    self.assertEqual(str(caught.exception), start)
        self.assertEqual(bundra_core.do_env_projects_py(self.env), [])


class SourceListing(EnvTestCase):
    def setUp(self):
        super().setUp()
        bundra_core.do_env_py_local_dir(self.env)
        for version in ("1.0.0", "2.1.0"):
            make_project(self.path(f"geo{version}"), "geo", version)
            bundra_core.do_env_install_path_py(self.env, "urn:kpar:geo", self.path(f"geo{version}"))
        self.app = make_project(self.path("app"), "app", "0.1.0",
                                usages=[{"resource": "urn:kpar:geo", "version_constraint": "^2"}])

    def installed_source(self, version):
        entry = next(e for e in bundra_core.do_env_projects_py(self.env) if e["version"] == version)
        return os.path.join(self.env, entry["path"], "geo.sysml")

    def test_installed_project_chosen_by_requirement(self):
        self.assertEqual(bundra_core.do_sources_env_py(self.env, "urn:kpar:geo", None, False, "NONE"),
                         [self.installed_source("1.0.0")])
        self.assertEqual(bundra_core.do_sources_env_py(self.env, "urn:kpar:geo", "^2", False, "NONE"),
                         [self.installed_source("2.1.0")])
        with self.assertRaises(RuntimeError) as missing:
            bundra_core.do_sources_env_py(self.env, "urn:kpar:geo", "^3", False, "NONE")
        self.assertEqual(str(missing.exception), "unable to find project `urn:kpar:geo` (^3) in local environment")

    def test_project_sources_with_its_dependencies(self):
        own = os.path.join(self.app, "app.sysml")
        self.assertEqual(bundra_core.do_sources_project_py(self.app, False, "DEPS", self.env),
                         [own, self.installed_source("2.1.0")])
        self.assertEqual(bundra_core.do_sources_project_py(self.app, True, "STD", self.env), [])
        self.assertEqual(bundra_core.do_sources_project_py(self.path("nowhere"), True, "NONE", None), [])
        with self.assertRaises(RuntimeError) as no_env:
            bundra_core.do_sources_project_py(self.app, False, "DEPS", None)
        self.assertEqual(str(no_env.exception), "unable to identify local environment")
        with self.assertRaises(ValueError) as mode:
            bundra_core.do_sources_project_py(self.app, False, "deps", self.path("missing"))
        self.assertEqual(str(mode.exception), "invalid dependencies mode `deps`")


if __name__ == "__main__":
    unittest.main()
