"""`sources` and `env sources` through `_run_cli`: the project's own files, then the files of the
projects its usages solve to in the environment, by scope."""

import os
import unittest

from cli_fixtures import CliTestCase, write_project

LIB = "pkg:bundra/acme/lib"
SEMANTIC_LIBRARY = "https://www.omg.org/spec/KerML/20250201/Semantic-Library.kpar"


class SourcesTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.app = write_project(self.path("app"), "app", usages=[{"resource": LIB}, {"resource": SEMANTIC_LIBRARY}])
        write_project(os.path.join(self.app, "vendor", "lib"), "lib")
        with open(os.path.join(self.app, "bundra.toml"), "w", encoding="utf-8") as f:
            f.write(f'[[project]]\nidentifiers = ["{LIB}"]\nsources = [{{ src_path = "vendor/lib" }}]\n')
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.own = os.path.join(self.app, "app.sysml")
        self.installed = os.path.join(self.app, ".bundra", "lib", "acme-lib_1.0.0", "lib.sysml")

    def lines(self, *args, cwd=None):
        return self.assert_ok(self.bundra(*args, cwd=cwd or self.app)).stdout.splitlines()

    def test_own_files_then_dependencies_by_scope(self):
        self.assertEqual(self.lines("sources"), [self.own, self.installed])
        self.assertEqual(self.lines("sources", "--deps", "none"), [self.own])
        self.assertEqual(self.lines("sources", "--only-deps"), [self.installed])
        self.assertEqual(self.lines("sources", "--only-deps", "--deps", "none"), [])
        # The standard library is provided, not installed: with it in scope the solve has nothing to take it from.
        missing_std = self.bundra("sources", "--deps", "std", cwd=self.app)
        self.assertEqual(missing_std.returncode, 1)
        self.assertIn(SEMANTIC_LIBRARY, missing_std.stderr)

    def test_env_sources_and_the_refusals(self):
        self.assertEqual(self.lines("env", "sources", LIB), [self.installed])
        self.assertEqual(self.lines("env", "sources", LIB, "^1"), [self.installed])
        wrong = self.bundra("env", "sources", LIB, "^2", cwd=self.app)
        self.assertEqual(wrong.returncode, 1)
        self.assertIn(f"error: unable to find project `{LIB}` (^2) in local environment", wrong.stderr)
        unknown = self.bundra("env", "sources", "pkg:bundra/acme/other", cwd=self.app)
        self.assertIn("error: unable to find project `pkg:bundra/acme/other` in local environment", unknown.stderr)

        outside = self.bundra("sources", cwd=self.root)
        self.assertIn("error: unable to find interchange project in current directory", outside.stderr)
        no_env = self.bundra("env", "sources", LIB, cwd=self.root)
        self.assertIn("error: unable to identify local environment", no_env.stderr)
        os.remove(os.path.join(self.app, ".project.json"))
        only_meta = self.bundra("sources", "--only-deps", cwd=self.app)
        self.assertIn("error: project is missing project information", only_meta.stderr)


if __name__ == "__main__":
    unittest.main()
