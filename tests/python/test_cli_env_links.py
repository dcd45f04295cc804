"""The project's environment directory `.bundra` and its `env.toml` as a cloned repository or
another user can plant them: a link leading outside the project is refused before anything there
is read or written, and no line of what it leads to is printed; a link inside is followed. A
temporary `env.toml` a killed sync left is removed by the next sync."""

import os
import unittest

from cli_fixtures import CliTestCase, read_text, write_project

SECRET = "export GITHUB_TOKEN=ghp_n0t4r34lt0k3n\n"


class EnvironmentLinks(CliTestCase):
    def setUp(self):
        super().setUp()
        self.app = write_project(self.path("app"), "app")
        self.env_dir = os.path.join(self.app, ".bundra")
        self.manifest = os.path.join(self.env_dir, "env.toml")
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.outside = self.path("outside")
        os.makedirs(os.path.join(self.outside, ".ssh"))
        for name, text in ((".ssh/id_ed25519", "key"), ("env.toml", SECRET), ("secret", SECRET)):
            with open(os.path.join(self.outside, name), "w", encoding="utf-8") as f:
                f.write(text)

    def outside_files(self):
        found = {}
        for directory, _, files in os.walk(self.outside):
            for name in files:
                path = os.path.join(directory, name)
                found[os.path.relpath(path, self.outside)] = read_text(path)
        return found

    def assert_refused_unread(self, result, link, leads_to):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"`{link}` is a symbolic link to `{leads_to}`, outside the project", result.stderr)
        self.assertNotIn("ghp_", result.stderr + result.stdout)
        self.assertNotIn("Traceback", result.stderr)

    def test_an_env_toml_leading_outside_is_refused_unread(self):
        before = self.outside_files()
        cases = [
            ("../../outside/secret", self.path("outside/secret")),
            (self.path("outside/env.toml"), self.path("outside/env.toml")),
            ("../../outside", self.outside),
            ("/dev/zero", "/dev/zero"),
        ]
        for text, leads_to in cases:
            with self.subTest(link=text):
                os.remove(self.manifest)
                os.symlink(text, self.manifest)
                for args in (("sync", "--no-index"), ("env", "list")):
                    result = self.bundra(*args, cwd=self.app)
                    self.assert_refused_unread(result, self.manifest, leads_to)
                self.assertEqual(os.readlink(self.manifest), text)
        self.assertEqual(self.outside_files(), before)

    def test_an_env_toml_link_that_loops_fails_without_a_traceback(self):
        os.remove(self.manifest)
        os.symlink("env.toml", self.manifest)
        result = self.bundra("sync", "--no-index", cwd=self.app)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("symbolic links", result.stderr)
        self.assertNotIn("Traceback", result.stderr)

    def test_an_environment_directory_leading_outside_is_refused(self):
        # The clone's `env.toml` names an entry the lock does not: pruning it would empty `.ssh`.
        with open(os.path.join(self.outside, "env.toml"), "w", encoding="utf-8") as f:
            f.write('version = "0.2"\n\n[[project]]\nname = "keys"\nversion = "1"\npath = ".ssh"\n'
                    'identifiers = [\n    "urn:gone",\n]\n')
        before = self.outside_files()
        os.rename(self.env_dir, self.path("parked"))
        os.symlink("../outside", self.env_dir)
        result = self.bundra("sync", "--no-index", cwd=self.app)
        self.assert_refused_unread(result, self.env_dir, self.outside)
        self.assertEqual(self.outside_files(), before)
        self.assertEqual(sorted(os.listdir(self.outside)), [".ssh", "env.toml", "secret"])

    def test_links_inside_the_project_are_followed(self):
        os.rename(self.env_dir, os.path.join(self.app, "env-kept"))
        os.symlink("env-kept", self.env_dir)
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        os.rename(os.path.join(self.app, "env-kept", "env.toml"), os.path.join(self.app, "env.toml"))
        os.symlink("../env.toml", os.path.join(self.app, "env-kept", "env.toml"))
        result = self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertIn("nothing to do", result.stderr)

    def test_a_temporary_env_toml_left_by_a_killed_sync_is_removed_by_the_next(self):
        left = os.path.join(self.env_dir, ".env.toml.tmpK1ll3d")
        kept = os.path.join(self.env_dir, ".env.toml.tmp-mine")
        for path in (left, kept):
            with open(path, "w", encoding="utf-8") as f:
                f.write("version = ")
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertFalse(os.path.lexists(left))
        self.assertTrue(os.path.exists(kept))


if __name__ == "__main__":
    unittest.main()
