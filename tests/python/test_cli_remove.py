"""`remove` and `experimental remove` through `_run_cli`: the usage leaves `.project.json`, the
lockfile, the environment and `bundra.toml`, whose other content stays as written."""

import json
import os
import unittest

from cli_fixtures import CliTestCase, read_text, write_project

LIB = "pkg:bundra/acme/lib"
CONFIG = ('# index settings\n[[index]]\nurl = "https://index.bundra.example/"\n\n'
          f'[[project]]\nidentifiers = ["{LIB}"]\nsources = [{{ src_path = "vendor/lib" }}]\n')


class RemoveTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.app = write_project(self.path("app"), "app", usages=[{"resource": LIB, "versionConstraint": "^1"}])
        write_project(os.path.join(self.app, "vendor", "lib"), "lib")
        with open(os.path.join(self.app, "bundra.toml"), "w", encoding="utf-8") as f:
            f.write(CONFIG)
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.installed = os.path.join(self.app, ".bundra", "lib", "acme-lib_1.0.0")
        self.assertTrue(os.path.isdir(self.installed))

    def test_remove_takes_the_usage_out_everywhere(self):
        removed = self.assert_ok(self.bundra("remove", "acme/lib", "--no-index", cwd=self.app))
        self.assertIn(f"    Removing `{LIB}` from usages\n     Removed `{LIB}` with version constraints `^1`\n",
                      removed.stderr)
        self.assertIn(f"    Removing source for `{LIB}` from configuration file at `{self.app}/bundra.toml`",
                      removed.stderr)
        self.assertNotIn("usage", json.loads(read_text(os.path.join(self.app, ".project.json"))))
        lockfile = read_text(os.path.join(self.app, "bundra-lock.toml"))
        self.assertNotIn(LIB, lockfile)
        self.assertIn('name = "app"', lockfile)
        self.assertFalse(os.path.exists(self.installed))
        self.assertNotIn(LIB, read_text(os.path.join(self.app, ".bundra", "env.toml")))
        self.assertEqual(read_text(os.path.join(self.app, "bundra.toml")),
                         '# index settings\n[[index]]\nurl = "https://index.bundra.example/"\n')

    def test_no_lock_leaves_lockfile_and_environment_but_edits_the_configuration(self):
        lockfile = read_text(os.path.join(self.app, "bundra-lock.toml"))
        self.assert_ok(self.bundra("rm", LIB, "--no-lock", cwd=self.app))
        self.assertEqual(read_text(os.path.join(self.app, "bundra-lock.toml")), lockfile)
        self.assertTrue(os.path.isdir(self.installed))
        self.assertNotIn(LIB, read_text(os.path.join(self.app, "bundra.toml")))

    def test_unknown_and_typed_usages_are_refused(self):
        missing = self.bundra("remove", "pkg:bundra/acme/LIB", "--no-lock", cwd=self.app)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("error: could not find usage for `pkg:bundra/acme/LIB`", missing.stderr)

        write_project(self.path("typed"), "typed", usages=[{"dir": "../w", "publisher": "acme", "name": "widgets"}])
        typed = self.bundra("remove", "acme/widgets", "--no-lock", cwd=self.path("typed"))
        self.assertIn("error: `pkg:bundra/acme/widgets` is declared as a directory usage, not as a resource usage;\n"
                      "remove it with `bundra experimental remove <publisher> <name>`", typed.stderr)
        by_name = self.assert_ok(self.bundra("experimental", "remove", "acme", "widgets", "--no-lock",
                                             cwd=self.path("typed")))
        self.assertIn("     Removed `acme/widgets` (path `../w`)", by_name.stderr)
        self.assertNotIn("usage", json.loads(read_text(self.path("typed", ".project.json"))))

    def test_a_new_lock_carries_the_identifiers_the_workspace_lists_for_a_member(self):
        member = write_project(self.path("ws", "app"), "app", usages=[{"resource": LIB}])
        with open(self.path("ws", ".workspace.json"), "w", encoding="utf-8") as f:
            f.write('{"projects": [{"path": "app", "iris": ["urn:kpar:app"]}]}')
        self.assert_ok(self.bundra("remove", LIB, "--no-index", "--no-sync", cwd=member))
        self.assertIn('identifiers = [\n    "urn:kpar:app",\n]', read_text(os.path.join(member, "bundra-lock.toml")))


if __name__ == "__main__":
    unittest.main()
