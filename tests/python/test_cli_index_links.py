"""`bundra index add`, `yank` and `remove` against links planted in the index: every write and
deletion stays below the index root, a link is checked before anything is written, the refusal
names the index, and a failed addition leaves nothing behind, so that a retry succeeds."""

import json
import os
import shutil
import subprocess
import sys
import unittest

from cli_fixtures import RUN_CLI, CliTestCase, read_text, write_project


class IndexFixture(CliTestCase):
    """An index, a built archive to add to it, and a folder beside the index for links to lead to."""

    def setUp(self):
        super().setUp()
        write_project(self.path("lib"), "lib")
        self.assert_ok(self.bundra("build", cwd=self.path("lib")))
        self.kpar = self.path("lib", "output", "lib-1.0.0.kpar")
        self.index = self.path("index")
        os.makedirs(self.index)
        self.assert_ok(self.bundra("index", "init", "--index-root", self.index))
        self.outside = self.path("outside")
        os.makedirs(self.outside)

    def add(self):
        return self.bundra("index", "add", "--kpar-path", self.kpar, "--index-root", self.index)

    def assert_added(self):
        self.assert_ok(self.add())
        versions = json.loads(read_text(os.path.join(self.index, "acme", "lib", "versions.json")))
        self.assertEqual([v["version"] for v in versions["versions"]], ["1.0.0"])
        self.assertTrue(os.path.isfile(os.path.join(self.index, "acme", "lib", "1.0.0", "project.kpar")))


class IndexLinksTest(IndexFixture):
    def test_links_leading_out_of_the_index_are_refused_before_anything_is_made(self):
        index_json = read_text(os.path.join(self.index, "index.json"))
        cases = [
            # (link below the index, its text, the folder to make first)
            ("acme", "../outside", None),
            ("acme/lib", "../../outside", "acme"),
            ("acme/lib/versions.json", "../../../outside/versions.json", "acme/lib"),
            ("index.json", "../outside/index.json", None),
        ]
        for name, text, folder in cases:
            with self.subTest(link=name):
                if name == "index.json":
                    shutil.copy(os.path.join(self.index, "index.json"), os.path.join(self.outside, "index.json"))
                    os.remove(os.path.join(self.index, "index.json"))
                if folder:
                    os.makedirs(os.path.join(self.index, folder))
                link = os.path.join(self.index, name)
                os.symlink(text, link)
                before = sorted(os.listdir(self.outside))
                try:
                    result = self.add()
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(f"`{self.index}/", result.stderr)
                    self.assertIn("outside the index", result.stderr)
                    self.assertEqual(sorted(os.listdir(self.outside)), before)
                    self.assertFalse(os.path.exists(os.path.join(self.index, "acme", "lib", "1.0.0")))
                finally:
                    os.remove(link)
                    if name == "index.json":
                        os.rename(os.path.join(self.outside, "index.json"), os.path.join(self.index, "index.json"))
                    shutil.rmtree(os.path.join(self.index, "acme"), ignore_errors=True)
                self.assertEqual(read_text(os.path.join(self.index, "index.json")), index_json)
        self.assert_added()

    def test_links_inside_the_index_are_written_through(self):
        os.makedirs(os.path.join(self.index, "shared"))
        os.symlink("shared", os.path.join(self.index, "acme"))
        self.assert_added()
        self.assertTrue(os.path.isdir(os.path.join(self.index, "shared", "lib", "1.0.0")))

    def test_a_failed_listing_removes_the_new_version_and_a_retry_succeeds(self):
        # The index root is read-only for a process without the power to override file modes (the
        # project folder is writable): the version folder and `versions.json` are written, then
        # `index.json` fails.
        os.makedirs(os.path.join(self.index, "acme", "lib"))
        os.chmod(self.index, 0o555)
        result = subprocess.run(["setpriv", "--bounding-set", "-dac_override,-dac_read_search", sys.executable, "-c",
                                 RUN_CLI, "bundra", "index", "add", "--kpar-path", self.kpar, "--index-root",
                                 self.index], cwd=self.root, env=self.env, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("adding version failed; no files changed", result.stderr)
        self.assertEqual(os.listdir(os.path.join(self.index, "acme", "lib")), [])
        os.chmod(self.index, 0o755)
        self.assert_added()


class IndexStatusLinksTest(IndexFixture):
    """Yank and remove of a version already in the index, with a part of the index linked out."""

    def setUp(self):
        super().setUp()
        self.assert_added()
        listed = json.loads(read_text(os.path.join(self.index, "index.json")))
        self.iri = listed["projects"][0]["iri"]

    def status(self, *args):
        return self.bundra("index", *args, self.iri, "--index-root", self.index)

    def move_out(self, name):
        """Moves `name` of the index to `outside` and leaves a link to it in its place."""
        inside = os.path.join(self.index, name)
        outside = os.path.join(self.outside, os.path.basename(name))
        os.rename(inside, outside)
        os.symlink(os.path.relpath(outside, os.path.dirname(inside)), inside)
        return outside

    def snapshot(self, directory):
        return {os.path.relpath(os.path.join(base, name), directory): read_text(os.path.join(base, name))
                for base, _, names in os.walk(directory) for name in names if not name.endswith(".kpar")} | {
                    os.path.relpath(base, directory): None for base, _, _ in os.walk(directory)}

    def test_links_leading_out_of_the_index_are_refused_before_anything_is_written(self):
        cases = [
            # (what is moved out and linked, the command)
            ("acme/lib/versions.json", ("yank", "--version", "1.0.0")),
            ("acme/lib", ("yank", "--version", "1.0.0")),
            ("acme", ("remove", "--version", "1.0.0")),
            ("acme/lib/versions.json", ("remove", "--version", "1.0.0")),
            ("index.json", ("remove", "--project")),
        ]
        for name, command in cases:
            with self.subTest(link=name, command=command[0]):
                outside = self.move_out(name)
                before_outside, before_index = self.snapshot(self.outside), self.snapshot(self.index)
                try:
                    result = self.status(*command)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(f"`{self.index}/", result.stderr)
                    self.assertIn("outside the index", result.stderr)
                    self.assertEqual(self.snapshot(self.outside), before_outside)
                    self.assertEqual(self.snapshot(self.index), before_index)
                finally:
                    link = os.path.join(self.index, name)
                    os.remove(link)
                    os.rename(outside, link)

    def test_a_version_folder_linked_out_is_removed_as_a_link_and_links_inside_are_followed(self):
        os.makedirs(os.path.join(self.index, "shared"))
        os.rename(os.path.join(self.index, "acme"), os.path.join(self.index, "shared", "acme"))
        os.symlink("shared/acme", os.path.join(self.index, "acme"))
        outside = self.move_out("acme/lib/1.0.0")
        self.assert_ok(self.status("yank", "--version", "1.0.0"))
        self.assert_ok(self.status("remove", "--version", "1.0.0"))
        versions = json.loads(read_text(os.path.join(self.index, "shared", "acme", "lib", "versions.json")))
        self.assertEqual([v["status"] for v in versions["versions"]], ["removed"])
        self.assertFalse(os.path.lexists(os.path.join(self.index, "shared", "acme", "lib", "1.0.0")))
        self.assertTrue(os.path.isfile(os.path.join(outside, "project.kpar")))


if __name__ == "__main__":
    unittest.main()
