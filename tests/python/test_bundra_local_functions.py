"""The functions on one local project: discovery, creation, archives, local information, source
inclusion and usage edits, against real directories."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

import _bundra_core as bundra_core
import _bundra_probe as probe
import bundra

from bundra_fixtures import make_project, nested, project_info, project_meta


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class LocalTestCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def app_with_a_path_usage(self):
        """`app/`, using `../p` by path: building it warns."""
        os.makedirs(self.path("app"))
        with open(self.path("app", ".project.json"), "w", encoding="utf-8") as f:
            json.dump({"name": "app", "version": "1.0.0",
                       "usage": [{"dir": "../p", "publisher": "acme", "name": "p"}]}, f)
        with open(self.path("app", ".meta.json"), "w", encoding="utf-8") as f:
            json.dump({"index": {}, "created": "2024-01-01T00:00:00Z"}, f)


class RootAndDiscovery(LocalTestCase):
    def test_roots_found_upwards_and_canonicalised(self):
        make_project(self.path("ws", "app"), "app", "1.0.0")
        os.makedirs(self.path("ws", "app", "deep", "er"))
        with open(self.path("ws", ".workspace.json"), "w", encoding="utf-8") as f:
            json.dump({"projects": [{"path": "app", "iris": []}]}, f)
        os.makedirs(self.path("bare"))
        with open(self.path("bare", ".meta.json"), "w", encoding="utf-8") as f:
            f.write("{}")
        os.symlink(self.path("ws", "app"), self.path("link"))
        app = self.path("ws", "app")
        self.assertEqual(bundra_core.do_root_py(self.path("ws", "app", "deep", "er")), app)
        self.assertEqual(bundra_core.do_root_py(self.path("link")), app)
        self.assertEqual(bundra_core.do_root_py(self.path("bare")), self.path("bare"))
        self.assertIsNone(bundra_core.do_root_py(self.path("ws")))
        self.assertEqual(bundra_core.do_discover_py(self.path("ws", "app", "deep")), (app, self.path("ws")))
        self.assertEqual(bundra_core.do_discover_py(self.path("ws")), (None, self.path("ws")))

    def test_a_file_as_start_fails_by_function(self):
        self.app_with_a_path_usage()
        with self.assertLogs("bundra_core.commands.build", level="WARNING") as logged:
            bundra_core.do_build_py(self.path("app.kpar"), self.path("app"), None)
        self.assertEqual([r.getMessage() for r in logged.records],
                         ["project includes a path usage of `../p`,\nwhich is unlikely to be available on other "
                          "computers at the same path"])
        details = subprocess.run(["unzip", "-v", self.path("app.kpar")], capture_output=True, text=True).stdout
        self.assertIn("Defl:", details)

    def test_a_caller_without_logging_gets_warnings_and_imports_logging_only_for_them(self):
        # A process that never imported `logging` takes Warning and above, as a fresh `logging`
        # would: a call that writes no such record leaves it unimported, and a warning is still
        # written through it (its last-resort handler prints it on stderr).
        make_project(self.path("quiet"), "quiet", "1.0.0")
        self.app_with_a_path_usage()
        script = ("import sys, _bundra_core as b; b.do_build_py(sys.argv[1], sys.argv[2], None); "
                  "print('logging' in sys.modules)")
        for name, imported, warned in (("quiet", "False", False), ("app", "True", True)):
            with self.subTest(project=name):
                done = subprocess.run([sys.executable, "-c", script, self.path(f"{name}.kpar"), self.path(name)],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.strip(), imported)
                self.assertEqual("project includes a path usage of `../p`" in done.stderr, warned, done.stderr)

    def test_info_path_reads_a_local_project_only_where_it_is(self):
        make_project(self.path("p"), "p", "1.0.0")
        info, meta = bundra_core.do_info_py_path(self.path("p"))
        self.assertEqual((info["name"], info["version"]), ("p", "1.0.0"))
        self.assertEqual(list(meta["checksum"]), ["p.sysml"])
        os.makedirs(self.path("p", "sub"))
        os.makedirs(self.path("m"))
        with open(self.path("m", ".meta.json"), "w", encoding="utf-8") as f:
            json.dump({"index": {}, "created": "2024-01-01T00:00:00Z"}, f)
        for path, text in ((self.path("p", "sub"), "project is missing"),
                           (self.path("m"), "project has .meta.json but not .project.json")):
            with self.assertRaises(RuntimeError) as caught:
                bundra_core.do_info_py_path(path)
            self.assertEqual(str(caught.exception), text)


class SourceInclusion(LocalTestCase):
    def test_include_and_exclude_edit_the_metadata(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        with open(self.path("p", "extra.txt"), "w", encoding="utf-8") as f:
            f.write("package Extra { part def Wing; }\n")
        bundra_core.do_include_py(project, "extra.txt", True, True, "KerML")
        meta = read_json(self.path("p", ".meta.json"))
        self.assertEqual(meta["index"], {"P": "p.sysml", "Extra": "extra.txt"})
        self.assertEqual(list(meta["checksum"]), ["p.sysml", "extra.txt"])
        bundra_core.do_exclude_py(project, "p.sysml")
        meta = read_json(self.path("p", ".meta.json"))
        self.assertEqual(meta["index"], {"Extra": "extra.txt"})
        self.assertEqual(list(meta["checksum"]), ["extra.txt"])

    def test_refusals_leave_the_metadata_as_it_was(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        before = read_json(self.path("p", ".meta.json"))
        cases = [
            (lambda: bundra_core.do_include_py(project, "p.sysml", True, True, "sysml2"), TypeError,
             "invalid language identifier: sysml2"),
            (lambda: bundra_core.do_include_py(project, "notes.txt", False, True, None), RuntimeError, None),
            (lambda: bundra_core.do_exclude_py(project, "./p.sysml"), RuntimeError,
             "could not find file `./p.sysml` in project metadata"),
        ]
        with open(self.path("p", "notes.txt"), "w", encoding="utf-8") as f:
            f.write("notes")
        for call, kind, text in cases:
            with self.subTest(kind=kind, text=text):
                with self.assertRaises(kind) as caught:
                    call()
                if text is not None:
                    self.assertEqual(str(caught.exception), text)
                self.assertEqual(read_json(self.path("p", ".meta.json")), before)
        os.remove(self.path("p", ".meta.json"))
        with self.assertRaises(RuntimeError) as missing:
            bundra_core.do_exclude_py(project, "p.sysml")
        self.assertEqual(str(missing.exception), "project is missing metadata file `.meta.json`")


class UsageEdits(LocalTestCase):
    def test_add_constraint_and_remove(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        self.assertTrue(bundra_core.do_add_py(project, "acme/geo", None))
        self.assertFalse(bundra_core.do_add_py(project, "acme/geo", None))
        self.assertTrue(bundra_core.do_add_usage_py(project, {"resource": "urn:kpar:other",
                                                              "version_constraint": "^2"}))
        usages = read_json(self.path("p", ".project.json"))["usage"]
        self.assertEqual(usages, [{"resource": "pkg:bundra/acme/geo"},
                                  {"resource": "urn:kpar:other", "versionConstraint": "^2"}])
        set_constraint = bundra_core.do_set_usage_constraint_py
        self.assertEqual(set_constraint(project, "acme/geo", "^1"),
                         ("pkg:bundra/acme/geo", True, True, None, "^1"))
        self.assertEqual(set_constraint(project, "acme/geo", "^1"),
                         ("pkg:bundra/acme/geo", True, False, "^1", "^1"))
        self.assertEqual(set_constraint(project, "urn:kpar:none", None), ("urn:kpar:none", False, False, None, None))
        self.assertEqual(bundra_core.do_remove_py(project, "acme/geo"),
                         [{"resource": "pkg:bundra/acme/geo", "version_constraint": "^1"}])
        self.assertEqual(read_json(self.path("p", ".project.json"))["usage"],
                         [{"resource": "urn:kpar:other", "versionConstraint": "^2"}])

    def test_usages_json_cannot_hold_raise_value_error_and_write_nothing(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        before = read_json(self.path("p", ".project.json"))
        looped = []
        looped.append(looped)
        for usage in (nested(10_000), {"resource": "urn:kpar:a", "version_constraint": None, "x": looped}):
            with self.assertRaises(ValueError) as caught:
                bundra_core.do_add_usage_py(project, usage)
            self.assertEqual(caught.exception.__notes__, ["while processing 'usage'"])
        self.assertEqual(read_json(self.path("p", ".project.json")), before)

    def test_the_deepest_usage_accepted_is_the_deepest_the_project_file_reads_back(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        for levels, readable in ((125, True), (126, False)):
            with self.subTest(levels=levels):
                info = read_json(self.path("p", ".project.json"))
                info["usage"] = [nested(levels)]
                with open(self.path("p", ".project.json"), "w", encoding="utf-8") as f:
                    json.dump(info, f)
                if readable:
                    self.assertEqual(bundra_core.do_info_py_path(project)[0]["usage"], [nested(levels)])
                    self.assertEqual(bundra_core._do_model_roundtrip_py(
                        dict(project_info("p", "1.0.0"), usage=[nested(levels)]), project_meta())[0]["usage"],
                        [nested(levels)])
                else:
                    with self.assertRaisesRegex(RuntimeError, "recursion limit exceeded"):
                        bundra_core.do_info_py_path(project)
                    with self.assertRaises(TypeError) as caught:
                        bundra_core._do_model_roundtrip_py(
                            dict(project_info("p", "1.0.0"), usage=[nested(levels)]), project_meta())
                    self.assertIs(type(caught.exception.__cause__), ValueError)

    def test_failure_text_keeps_what_follows_a_nul(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        with self.assertRaises(bundra.ProjectError) as caught:
            bundra_core.do_add_usage_py(project, {"resource": "urn:kpar:a\0b", "version_constraint": None})
        self.assertEqual(str(caught.exception), "invalid usage resource `urn:kpar:a\\0b`  caused by: invalid character "
                                                "U+0000 in the path at byte 10\n")

    def test_failures_raise_the_project_class_and_write_nothing(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        before = read_json(self.path("p", ".project.json"))
        cases = [
            (lambda: bundra_core.do_add_py(project, "acme/", None), "malformed `pkg:bundra` IRI `acme/`"),
            (lambda: bundra_core.do_add_py(project, "urn:kpar:x", "not a version"),
             "failed to parse version constraint `not a version` of usage"),
            (lambda: bundra_core.do_remove_py(project, "urn:kpar:x"), "could not find usage for `urn:kpar:x`"),
            (lambda: bundra_core.do_set_usage_constraint_py(project, "urn:kpar:x", "nope"),
             "`nope` is not a valid version requirement"),
            (lambda: bundra_core.do_add_py(self.path("p", "sub"), "urn:kpar:x", None), "missing project information"),
        ]
        for call, start in cases:
            with self.subTest(start=start):
                with self.assertRaises(bundra.ProjectError) as caught:
                    call()
                self.assertTrue(str(caught.exception).startswith(start), str(caught.exception))
                self.assertFalse(caught.exception.wrote)
                self.assertEqual(read_json(self.path("p", ".project.json")), before)


if __name__ == "__main__":
    unittest.main()
