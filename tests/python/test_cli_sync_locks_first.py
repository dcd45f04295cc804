"""`bundra sync` without a lockfile locks first and begins installing the archives of the projects it
locks while the rest of the lock's requests go on. What it leaves, prints and reports is what
`bundra lock` followed by `bundra sync` does, and it downloads nothing those two would not."""

import os
import re
import shutil
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, library_usages, read_bytes, read_text, write_project

LIBRARIES = 6
VERSIONS = ("1.0.0", "1.1.0")  # the lock keeps the newer


def archive_path(index, i, version):
    return os.path.join(index, "acme", f"lib{i}", version, "project.kpar")


class SyncLocksFirstTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.index_dir = self.index_of_libraries(LIBRARIES, VERSIONS)
        self.usages = library_usages(LIBRARIES)
        self.tmp = self.path("tmp")
        os.makedirs(self.tmp)
        self.env["TMPDIR"] = self.tmp

    def serve(self):
        os.makedirs(self.path("server"), exist_ok=True)
        index = LoopbackIndex(self.index_dir, self.path("server"))
        self.addCleanup(index.close)
        return index

    def app(self, name, usages=None):
        return write_project(self.path(name), "app", version="0.1.0", usages=self.usages if usages is None else usages)

    def archives_asked(self, index):
        return sorted(p for p in index.requests() if p.endswith("/project.kpar"))

    def assert_same_result(self, first, then_lock, then_sync, app_first, app_then):
        """The sync that locked first against `lock` then `sync`: exit code, lines, files."""
        self.assertEqual(first.returncode, then_sync.returncode)
        self.assertEqual(first.stderr, then_sync.stderr)  # the lock prints nothing of its own here
        self.assertEqual(read_text(os.path.join(app_first, "bundra-lock.toml")),
                         read_text(os.path.join(app_then, "bundra-lock.toml")))
        self.assertEqual(read_text(os.path.join(app_first, ".bundra", "env.toml")),
                         read_text(os.path.join(app_then, ".bundra", "env.toml")))
        self.assertEqual(tree(os.path.join(app_first, ".bundra")), tree(os.path.join(app_then, ".bundra")))
        self.assertEqual(os.listdir(self.tmp), [])

    def test_a_sync_that_locks_first_ends_as_lock_then_sync(self):
        index = self.serve()
        app_first, app_then = self.app("app-first"), self.app("app-then")

        first = self.assert_ok(self.bundra("sync", "--default-index", index.url, cwd=app_first))
        asked_first = self.archives_asked(index)
        then_lock = self.assert_ok(self.bundra("lock", "--default-index", index.url, cwd=app_then))
        then_sync = self.assert_ok(self.bundra("sync", "--default-index", index.url, cwd=app_then))

        self.assert_same_result(first, then_lock, then_sync, app_first, app_then)
        self.assertEqual(len(re.findall(r"Installing `pkg:bundra/acme/lib\d`", first.stderr)), LIBRARIES)
        # Each locked archive once; never the version the lock does not keep.
        self.assertEqual(asked_first, [f"/acme/lib{i}/{VERSIONS[-1]}/project.kpar" for i in range(LIBRARIES)])

    def test_the_first_failing_install_in_lock_order_is_reported(self):
        # Two archives are not what the index says (another version's bytes): the installs of
        # the projects locked before the first of them are done and recorded, nothing after.
        for broken in (1, 4):
            shutil.copyfile(archive_path(self.index_dir, broken, VERSIONS[0]),
                            archive_path(self.index_dir, broken, VERSIONS[-1]))
        index = self.serve()
        app_first, app_then = self.app("app-first"), self.app("app-then")

        first = self.bundra("sync", "--default-index", index.url, cwd=app_first)
        then_lock = self.assert_ok(self.bundra("lock", "--default-index", index.url, cwd=app_then))
        then_sync = self.bundra("sync", "--default-index", index.url, cwd=app_then)

        self.assertNotEqual(first.returncode, 0)
        report = first.stderr.split("error:", 1)[1]
        self.assertIn("lib1", report)
        self.assertNotIn("lib4", report)
        self.assertEqual(re.findall(r'name = "(lib\d)"', read_text(os.path.join(app_first, ".bundra", "env.toml"))),
                         ["lib0"])
        self.assert_same_result(first, then_lock, then_sync, app_first, app_then)

    def test_a_lock_that_fails_leaves_nothing(self):
        # Two libraries that export the same name: the lock fails when it meets the second,
        # after the installs of the projects locked before it have begun.
        for name in ("clasha", "clashb"):
            lib = write_project(self.path("libs", name), name, package="Clash")
            self.assert_ok(self.bundra("build", cwd=lib))
            self.assert_ok(self.bundra("index", "add", "--kpar-path", os.path.join(lib, "output", f"{name}-1.0.0.kpar"),
                                       cwd=self.index_dir))
        index = self.serve()
        usages = self.usages + [{"resource": f"pkg:bundra/acme/{name}", "versionConstraint": "^1.0.0"}
                                for name in ("clasha", "clashb")]
        app = self.app("app", usages)

        failed = self.bundra("sync", "--default-index", index.url, cwd=app)

        self.assertNotEqual(failed.returncode, 0)
        self.assertIn("Clash", failed.stderr)
        self.assertNotIn("Installing", failed.stderr)
        self.assertEqual(sorted(os.listdir(app)), [".meta.json", ".project.json", "app.sysml"])
        self.assertEqual(os.listdir(self.tmp), [])


# The mark of the environment's last whole check of its entries: it holds the clocks then.
ENTRIES_CHECKED = ".entries-checked"


def tree(root):
    """Every file below `root` with its bytes, by relative path; the mark of the entries' check
    only as present, its clocks differing from sync to sync."""
    files = {}
    for base, _, names in os.walk(root):
        for name in names:
            full = os.path.join(base, name)
            relative = os.path.relpath(full, root)
            files[relative] = b"" if relative == ENTRIES_CHECKED else read_bytes(full)
    return files


if __name__ == "__main__":
    unittest.main()
