"""`bundra sync` under a low limit of open files (`ulimit -n`): its downloads, copies and flushes
run fewer at a time, and the sync completes as it would with plenty."""

import json
import os
import shutil
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, library_usages, write_project

LIBRARIES = 8
MEMBERS = 20  # files of each library beside its records and main file

LIMITED_CLI = """
import resource, sys, _bundra_core
resource.setrlimit(resource.RLIMIT_NOFILE, (int(sys.argv[1]), resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
sys.exit(_bundra_core._run_cli(sys.argv[2:]))
"""


def add_members(directory, name):
    """`MEMBERS` more files in the library's archive, each listed in its `.meta.json`."""
    meta_path = os.path.join(directory, ".meta.json")
    with open(meta_path, encoding="utf-8") as f:
        meta = json.load(f)
    for k in range(MEMBERS):
        package, file_name = f"{name.capitalize()}Part{k}", f"part{k}.sysml"
        with open(os.path.join(directory, file_name), "w", encoding="utf-8") as f:
            f.write(f"package {package};\n")
        meta["index"][package] = file_name
        meta["checksum"][file_name] = {"value": "", "algorithm": "NONE"}
    with open(meta_path, "w", encoding="utf-8") as f:
        json.dump(meta, f)


class SyncUnderALowOpenFilesLimit(CliTestCase):
    def setUp(self):
        super().setUp()
        self.index_of_libraries(LIBRARIES, add_to_library=add_members)
        self.app = write_project(self.path("app"), "app", version="0.1.0", usages=library_usages(LIBRARIES))
        os.makedirs(self.path("server"))
        self.index = LoopbackIndex(self.path("index"), self.path("server"))
        self.addCleanup(self.index.close)

    def installed_files(self):
        lib = os.path.join(self.app, ".bundra", "lib")
        return {entry: len(os.listdir(os.path.join(lib, entry))) for entry in sorted(os.listdir(lib))}

    def test_a_sync_locking_and_installing_every_library_completes(self):
        expected = {f"acme-lib{i}_1.0.0": MEMBERS + 3 for i in range(LIBRARIES)}
        for limit in (64, 32):
            with self.subTest(limit=limit):
                shutil.rmtree(os.path.join(self.app, ".bundra"), ignore_errors=True)
                if os.path.exists(os.path.join(self.app, "bundra-lock.toml")):
                    os.remove(os.path.join(self.app, "bundra-lock.toml"))
                result = self.run_script(LIMITED_CLI, str(limit), "bundra", "sync", "--default-index",
                                         self.index.url, cwd=self.app)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("Too many open files", result.stderr)
                self.assertEqual(self.installed_files(), expected)
                # A second sync under the same limit finds everything in place.
                again = self.run_script(LIMITED_CLI, str(limit), "bundra", "sync", "--no-index", cwd=self.app)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("nothing to do", again.stderr)


if __name__ == "__main__":
    unittest.main()
