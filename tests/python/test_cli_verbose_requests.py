"""`-v` changes what a lock and a sync write, never what they ask the index for: with Debug records
on, the same requests go out, each as often, as without them; also where an installed environment
pairs the index's candidates with its copies, and where a sync that locks first begins its installs
during the lock."""

import collections
import os
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, read_text, write_project

LIBRARIES = 8
VERSIONS = ("1.0.0", "1.1.0")


def usage(i):
    return {"resource": f"pkg:bundra/acme/lib{i}", "versionConstraint": "^1.0.0"}


def lock_text(app, url):
    """The app's lockfile, the index's address (a port) left out."""
    return read_text(os.path.join(app, "bundra-lock.toml")).replace(url, "INDEX/")


class VerboseRequestsTest(CliTestCase):
    def setUp(self):
        super().setUp()
        # A chain in which each library uses the next two, so that answers are read ahead.
        self.index_dir = self.index_of_libraries(
            LIBRARIES, VERSIONS, lambda i: [usage(j) for j in (i + 1, i + 2) if j < LIBRARIES])

    def run_served(self, name, app, *args):
        """`bundra *args` in `app` against a fresh server: the result and the paths it asked, counted."""
        work = self.path("server", name)
        os.makedirs(work)
        index = LoopbackIndex(self.index_dir, work)
        self.addCleanup(index.close)
        result = self.assert_ok(self.bundra(*args, "--default-index", index.url, cwd=app))
        return result, collections.Counter(index.requests()), index.url

    def app(self, name, installed):
        """The app using the first three libraries; with `installed`, synced and its lockfile gone."""
        app = write_project(self.path(name), "app", version="0.1.0", usages=[usage(i) for i in range(3)])
        if installed:
            self.run_served(f"{name}-install", app, "sync")
            os.remove(os.path.join(app, "bundra-lock.toml"))
        return app

    def test_debug_records_change_no_request(self):
        cases = [("lock", False), ("lock", True), ("sync", False)]
        for command, installed in cases:
            with self.subTest(command=command, installed=installed):
                name = f"{command}-{'installed' if installed else 'fresh'}"
                plain_app, verbose_app = self.app(f"{name}-plain", installed), self.app(f"{name}-v", installed)
                _, plain_asked, plain_url = self.run_served(f"{name}-plain", plain_app, command)
                verbose, verbose_asked, verbose_url = self.run_served(f"{name}-v", verbose_app, "-v", command)
                differ = {p: (plain_asked[p], verbose_asked[p]) for p in plain_asked | verbose_asked
                          if plain_asked[p] != verbose_asked[p]}
                self.assertEqual(differ, {}, "times asked without and with -v")
                self.assertIn("debug: ", verbose.stderr)
                self.assertEqual(lock_text(verbose_app, verbose_url), lock_text(plain_app, plain_url))


if __name__ == "__main__":
    unittest.main()
