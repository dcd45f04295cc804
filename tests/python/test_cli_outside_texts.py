"""Projects from outside through `_run_cli`: an index archive is verified before its project is
installed, even when it lists no source file."""

import hashlib
import json
import os
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, read_text, write_project

LIB = "pkg:bundra/acme/lib"
INFO = {"name": "lib", "publisher": "acme", "version": "1.0.0", "usage": []}
META = {"index": {}, "created": "2025-01-01T00:00:00.000000Z"}


class IndexedLibTest(CliTestCase):
    """A library without sources in an index built by `bundra index add`, served on loopback."""

    def setUp(self):
        super().setUp()
        lib = self.path("lib")
        os.makedirs(lib)
        with open(os.path.join(lib, ".project.json"), "w", encoding="utf-8") as f:
            json.dump(INFO, f)
        with open(os.path.join(lib, ".meta.json"), "w", encoding="utf-8") as f:
            json.dump(META, f)
        self.assert_ok(self.bundra("build", cwd=lib))
        os.makedirs(self.path("index"))
        self.assert_ok(self.bundra("index", "init", "--index-root", self.path("index")))
        self.assert_ok(self.bundra("index", "add", "--kpar-path", self.path("lib", "output", "lib-1.0.0.kpar"),
                                   cwd=self.path("index")))
        self.kpar = self.path("index", "acme", "lib", "1.0.0", "project.kpar")
        self.app = write_project(self.path("app"), "app")
        self.assert_ok(self.bundra("env", cwd=self.app))

    def serve(self):
        os.makedirs(self.path("server"), exist_ok=True)
        index = LoopbackIndex(self.path("index"), self.path("server"))
        self.addCleanup(index.close)
        return index

    def install(self, index):
        return self.bundra("env", "install", LIB, "--no-deps", "--default-index", index.url, cwd=self.app)

    def assert_nothing_installed(self):
        self.assertNotIn("lib", read_text(os.path.join(self.app, ".bundra", "env.toml")))
        self.assertFalse(os.path.exists(os.path.join(self.app, ".bundra", "lib")))

    def test_an_archive_failing_its_digest_installs_nothing(self):
        data = bytearray(open(self.kpar, "rb").read())
        data[-1] ^= 1
        with open(self.kpar, "wb") as f:
            f.write(data)
        index = self.serve()
        failed = self.install(index)
        self.assertEqual(failed.returncode, 1)
        self.assertIn(f"error: project installation error: project read error: kpar at "
                      f"`{index.url}acme/lib/1.0.0/project.kpar` has sha256 `{hashlib.sha256(data).hexdigest()}` "
                      f"but the expected digest was `", failed.stderr)
        self.assert_nothing_installed()


if __name__ == "__main__":
    unittest.main()
