"""`init` and the whole-project display of `info` through `_run_cli`."""

import json
import os
import unittest

from cli_fixtures import CliTestCase, read_text


class InitAndInfoTest(CliTestCase):
    def test_init_writes_the_project_and_info_shows_it(self):
        project = self.path("widgets")
        os.makedirs(project)
        created = self.assert_ok(self.bundra("init", "--name", "widgets", "--publisher", "acme", cwd=project))
        self.assertEqual(created.stdout, "")
        self.assertTrue(created.stderr.endswith("\n    Creating interchange project `widgets`\n"), created.stderr)
        text = read_text(os.path.join(project, ".project.json"))
        self.assertEqual(list(json.loads(text)), ["name", "publisher", "version"])
        self.assertEqual(json.loads(text), {"name": "widgets", "publisher": "acme", "version": "0.0.1"})
        meta = json.loads(read_text(os.path.join(project, ".meta.json")))
        self.assertEqual((list(meta), meta["index"]), (["index", "created"], {}))

        shown = self.assert_ok(self.bundra("info", cwd=project))
        self.assertEqual(shown.stdout, "Name: widgets\nPublisher: acme\nVersion: 0.0.1\nNo usages.\n")

        again = self.bundra("init", "--name", "other", "--publisher", "acme", cwd=project)
        self.assertEqual(again.returncode, 1)
        self.assertIn("error: `.project.json` already exists", again.stderr)
        self.assertIn("found an existing project in one of target path's parent\n         directories "
                      f"`{os.path.realpath(project)}`", again.stderr)
        self.assertEqual(read_text(os.path.join(project, ".project.json")), text)

    def test_init_path_name_from_directory_and_checks(self):
        made = self.assert_ok(self.bundra("init", "sub/new", "--publisher", "acme", "--license", "MIT OR Apache-2.0"))
        info = json.loads(read_text(self.path("sub", "new", ".project.json")))
        self.assertEqual(info, {"name": "new", "publisher": "acme", "version": "0.0.1",
                                "license": "MIT OR Apache-2.0"})
        self.assertIn("Creating interchange project `new`", made.stderr)

        bad_version = self.bundra("init", "v1", "--publisher", "acme", "--version", "1.0")
        self.assertEqual(bad_version.returncode, 1)
        self.assertIn("error: failed to parse `1.0` as a Semantic Version: ", bad_version.stderr)
        self.assertFalse(os.path.exists(self.path("v1", ".project.json")))
        self.assert_ok(self.bundra("init", "v2", "--publisher", "acme", "--version", "1.0", "--no-semver"))
        self.assertEqual(json.loads(read_text(self.path("v2", ".project.json")))["version"], "1.0")

        bad_license = self.bundra("init", "l1", "--publisher", "acme", "--license", "Not A Licence")
        self.assertEqual(bad_license.returncode, 1)
        self.assertIn("error: failed to parse `Not A Licence` as an SPDX license expression:\n", bad_license.stderr)

    def test_init_requires_a_publisher(self):
        refused = self.bundra("init", "--name", "widgets")
        self.assertEqual(refused.returncode, 2)
        self.assertIn("--publisher", refused.stderr)
        self.assertFalse(os.path.exists(self.path(".project.json")))

    def test_init_inside_a_workspace_warns_and_creates(self):
        with open(self.path(".workspace.json"), "w", encoding="utf-8") as f:
            json.dump({"projects": []}, f)
        made = self.assert_ok(self.bundra("init", os.path.join(self.root, "member"), "--publisher", "acme"))
        self.assertIn("found an existing workspace in one of target path's parent\n         directories "
                      f"`{self.root}`;\nyou may want to add this project to the workspace", made.stderr)
        self.assertTrue(os.path.isfile(self.path("member", ".meta.json")))


if __name__ == "__main__":
    unittest.main()
