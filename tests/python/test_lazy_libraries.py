"""libcurl, libsecret (with GLib) and ICU load on first use: importing the module and building an
archive load none of them, and a command that needs one loads it and works."""

import platform
import sys
import unittest

from cli_fixtures import CliTestCase, RUN_CLI, write_project

LAZY = ("libcurl.so", "libsecret-1.so", "libglib-2.0.so", "libicuuc.so")

# Runs the command line in this process, then prints the lazy libraries the process has mapped.
RUN_AND_LIST = RUN_CLI.replace("sys.exit(", "code = (") + """
mapped = open("/proc/self/maps").read()
print(sorted(name for name in %r if name in mapped))
sys.exit(code)
""" % (LAZY,)


@unittest.skipUnless(sys.platform == "linux" and platform.machine() == "x86_64",
                     "the first-use stubs are built for x86-64 Linux only")
class LazyLibrariesTest(CliTestCase):
    def loaded_by(self, *args, cwd=None):
        result = self.run_script(RUN_AND_LIST, "bundra", *args, cwd=cwd)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()[-1]

    def test_import_loads_none(self):
        result = self.run_script(
            "import _bundra_core, quarve._quarve_ext\n"
            "mapped = open('/proc/self/maps').read()\n"
            "print(sorted(name for name in %r if name in mapped))" % (LAZY,))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "[]")

    def test_a_build_loads_no_network_or_keyring_library(self):
        project = write_project(self.path("lib"), "lib")
        loaded = self.loaded_by("build", cwd=project)
        self.assertNotIn("libcurl.so", loaded)
        self.assertNotIn("libsecret-1.so", loaded)

    def test_a_command_that_fetches_loads_curl(self):
        project = write_project(self.path("app"), "app", usages=[{"resource": "urn:kpar:missing"}])
        # An index nobody answers on: the lock fails, after curl was loaded to ask it.
        result = self.run_script(RUN_AND_LIST, "bundra", "lock", "--no-config", "--default-index",
                                 "http://127.0.0.1:1/", cwd=project)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("http://127.0.0.1:1/", result.stderr)
        self.assertIn("libcurl.so", result.stdout.splitlines()[-1])

if __name__ == "__main__":
    unittest.main()
