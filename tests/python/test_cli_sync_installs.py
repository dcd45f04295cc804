"""`bundra sync` of several archives, whose installs run on worker threads: a write that fails in
the middle of them (a file size limit standing for a full disk) ends the sync as one install at a
time would, and the next sync completes it."""

import os
import re
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, library_usages, read_text, write_project

LIBRARIES = 8
FAILING = 4  # its archive holds a member larger than the limit
LIMIT_BYTES = 64 * 1024

LIMITED_CLI = """
import resource, sys, _bundra_core
resource.setrlimit(resource.RLIMIT_FSIZE, (int(sys.argv[1]), resource.RLIM_INFINITY))
sys.exit(_bundra_core._run_cli(sys.argv[2:]))
"""


class SyncInstallsTest(CliTestCase):
    def setUp(self):
        super().setUp()

        def pad_the_failing_one(lib, name):
            if name == f"lib{FAILING}":  # small in the archive, large unpacked
                with open(os.path.join(lib, f"{name}.sysml"), "a", encoding="utf-8") as f:
                    f.write("// " + "padding " * (2 * LIMIT_BYTES // 8) + "\n")

        self.index_of_libraries(LIBRARIES, add_to_library=pad_the_failing_one)
        self.app = write_project(self.path("app"), "app", version="0.1.0", usages=library_usages(LIBRARIES))
        os.makedirs(self.path("server"))
        self.index = LoopbackIndex(self.path("index"), self.path("server"))
        self.addCleanup(self.index.close)
        self.assert_ok(self.bundra("lock", "--default-index", self.index.url, cwd=self.app))
        self.tmp = self.path("tmp")
        os.makedirs(self.tmp)
        self.env["TMPDIR"] = self.tmp

    def installed(self):
        env_toml = os.path.join(self.app, ".bundra", "env.toml")
        return re.findall(r'name = "(lib\d)"', read_text(env_toml)) if os.path.exists(env_toml) else []

    def test_a_write_failing_midway_ends_as_one_install_at_a_time(self):
        locked = re.findall(r'name = "(lib\d)"', read_text(os.path.join(self.app, "bundra-lock.toml")))
        self.assertEqual(sorted(locked), [f"lib{i}" for i in range(LIBRARIES)])
        before = locked[:locked.index(f"lib{FAILING}")]

        failed = self.run_script(LIMITED_CLI, str(LIMIT_BYTES), "bundra", "sync", "--no-index", cwd=self.app)
        self.assertNotEqual(failed.returncode, 0)
        self.assertIn(f"pkg:bundra/acme/lib{FAILING}", failed.stderr)
        self.assertIn("File too large", failed.stderr)
        # The installs before the failing one, recorded and in place; nothing after it; the
        # progress lines in lock order, ending with the failing one.
        self.assertEqual(self.installed(), before)
        self.assertEqual(sorted(os.listdir(os.path.join(self.app, ".bundra", "lib"))),
                         sorted(f"acme-{name}_1.0.0" for name in before))
        self.assertEqual(re.findall(r"Installing `pkg:bundra/acme/(lib\d)`", failed.stderr),
                         before + [f"lib{FAILING}"])
        self.assertEqual(os.listdir(self.tmp), [])

        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertEqual(sorted(self.installed()), sorted(locked))
        self.assertEqual(os.listdir(self.tmp), [])

    def test_an_environment_linked_out_of_the_project_gets_no_install(self):
        # An empty environment outside the project, and `.bundra` a link to it.
        outside = self.path("outside-env")
        os.makedirs(os.path.join(outside, "lib"))
        with open(os.path.join(outside, "env.toml"), "w", encoding="utf-8") as f:
            f.write('version = "0.1"\n')
        os.symlink("../outside-env", os.path.join(self.app, ".bundra"))

        refused = self.bundra("sync", "--no-index", cwd=self.app)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("outside the project", refused.stderr)
        self.assertEqual(os.listdir(os.path.join(outside, "lib")), [])


if __name__ == "__main__":
    unittest.main()
