"""libcurl (with libssl and libcrypto), libsecret (with GLib) and ICU load on first use: importing the
module and building an archive load none of them, and a command that needs one loads it and works.
Hashing never loads libcrypto, and the C++ runtime is linked into the module. One that cannot be
loaded fails the operation that needs it, as any other error does: the interpreter goes on."""

import os
import platform
import shutil
import subprocess
import sys
import unittest

from cli_fixtures import CliTestCase, RUN_CLI, read_bytes, write_project

LAZY = ("libcurl.so", "libcrypto.so", "libsecret-1.so", "libglib-2.0.so", "libicuuc.so")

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
        # libssl too: the HTTP client sets its trust store on libcurl's TLS contexts, and it comes with
        # curl. Nor the shared C++ runtime, nor fmt: the module carries its own.
        result = self.run_script(
            "import _bundra_core, quarve._quarve_ext\n"
            "mapped = open('/proc/self/maps').read()\n"
            "print(sorted(name for name in %r if name in mapped))" % (LAZY + ("libssl.so", "libstdc++.so", "libfmt.so"),))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), "[]")

    def test_a_build_loads_no_network_or_keyring_library(self):
        project = write_project(self.path("lib"), "lib")
        loaded = self.loaded_by("build", cwd=project)
        self.assertNotIn("libcurl.so", loaded)
        self.assertNotIn("libsecret-1.so", loaded)

    def test_a_sync_of_a_local_archive_loads_icu_only_for_a_name_past_ascii(self):
        # No request: never curl. The installed directory's name is made of the identifier and
        # the version; only a character past ASCII (or an escape or Punycode label that decodes
        # to one) needs ICU. (A version past ASCII is no semantic version: no lock finds it.)
        cases = [
            ("pkg:bundra/acme/lib", "1.0.0", []),
            ("urn:kpar:gr\u00fc\u00dfe", "1.0.0", ["libicuuc.so"]),
            ("urn:kpar:gr%C3%BC%C3%9Fe", "1.0.0", ["libicuuc.so"]),
            ("https://xn--bcher-kva.example/lib.kpar", "1.0.0", ["libicuuc.so"]),
        ]
        for identifier, version, expected in cases:
            with self.subTest(identifier=identifier, version=version):
                app = self.app_with_local_archive(identifier, version)
                self.assertEqual(self.loaded_by("sync", "--no-index", cwd=app), str(expected))
                self.assertTrue(os.path.isdir(os.path.join(app, ".bundra", "lib")))
                # With everything installed, a sync has nothing to name: it loads none.
                self.assertEqual(self.loaded_by("sync", "--no-index", cwd=app), "[]")

    def app_with_local_archive(self, identifier, version):
        """A locked app using `identifier`, which its configuration finds as `vendor/lib.kpar`."""
        shutil.rmtree(self.path("local"), ignore_errors=True)
        lib = write_project(self.path("local", "lib"), "lib", version=version)
        app = write_project(self.path("local", "app"), "app", usages=[{"resource": identifier}])
        os.makedirs(os.path.join(app, "vendor"))
        self.assert_ok(self.bundra("build", os.path.join(app, "vendor", "lib.kpar"), cwd=lib))
        with open(os.path.join(app, "bundra.toml"), "w", encoding="utf-8") as f:
            f.write(f'[[project]]\nidentifiers = ["{identifier}"]\nsources = [{{ kpar_path = "vendor/lib.kpar" }}]\n')
        self.assert_ok(self.bundra("lock", "--no-index", cwd=app))
        return app

    def test_a_command_that_fetches_loads_curl(self):
        project = write_project(self.path("app"), "app", usages=[{"resource": "urn:kpar:missing"}])
        # An index nobody answers on: the lock fails, after curl was loaded to ask it.
        result = self.run_script(RUN_AND_LIST, "bundra", "lock", "--no-config", "--default-index",
                                 "http://127.0.0.1:1/", cwd=project)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("http://127.0.0.1:1/", result.stderr)
        self.assertIn("libcurl.so", result.stdout.splitlines()[-1])


def library_file(soname_prefix):
    """The soname and real file of the x86-64 library the loader finds for `soname_prefix`."""
    listing = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        name, _, path = line.strip().partition(" => ")
        if name.startswith(soname_prefix) and "x86-64" in name:
            return name.split()[0], os.path.realpath(path)
    return None


def why_libraries_cannot_be_hidden():
    """Why this machine cannot hide a library file from a child process, or None when it can."""
    if os.geteuid() != 0:
        return "hiding a library needs root, for a bind mount in a private mount namespace"
    if not shutil.which("unshare"):
        return "hiding a library needs the unshare program"
    if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
        return "`unshare -m` is refused here"
    return None


CURL, CRYPTO, SECRET, ICU = "libcurl.so.", "libcrypto.so.", "libsecret-1.so.", "libicuuc.so."
NO_INDEX_URL = "http://127.0.0.1:1/"
VENDORED_USAGE = {"resource": "pkg:bundra/acme/lib", "versionConstraint": "^1.0.0"}

# Runs one Python statement that fails, then shows that the interpreter went on.
CALL_THEN_GO_ON = """
import sys, bundra, _bundra_core
try:
    exec(sys.argv[1])
    print("no error")
except Exception as error:
    print(type(error).__name__, error)
print("went on")
"""


@unittest.skipUnless(sys.platform == "linux" and platform.machine() == "x86_64",
                     "the first-use stubs are built for x86-64 Linux only")
class UnloadableLibraryTest(CliTestCase):
    """Each child runs where one library's file is empty (a bind mount in its own mount namespace)."""

    def setUp(self):
        super().setUp()
        reason = why_libraries_cannot_be_hidden()
        if reason:
            self.skipTest(reason)
        self.empty = self.path("empty")
        open(self.empty, "wb").close()

    def run_without(self, soname_prefix, script, *args, cwd=None, env=None):
        found = library_file(soname_prefix)
        if found is None:
            self.skipTest(f"the loader finds no {soname_prefix}*")
        soname, path = found
        command = ["unshare", "-m", "sh", "-c", 'mount --bind "$1" "$2" && shift 2 && exec "$@"', "sh", self.empty,
                   path, sys.executable, "-c", script, *args]
        result = subprocess.run(command, cwd=cwd or self.root, env=env or self.env, capture_output=True, text=True,
                                timeout=120)
        self.assertNotIn("quarve:", result.stderr)  # the text of a stopped process
        return soname, result

    def app(self, usages=(), name="app"):
        """A fresh project in `app` (what an earlier case left there is gone)."""
        shutil.rmtree(self.path("app"), ignore_errors=True)
        return write_project(self.path("app"), name, usages=list(usages))

    def app_with_empty_index(self):
        app = self.app()
        os.makedirs(os.path.join(app, "index"))
        with open(os.path.join(app, "index", "index.json"), "w", encoding="utf-8") as f:
            f.write('{\n  "projects": []\n}\n')
        return app

    def app_with_vendored_lib(self, usages=(VENDORED_USAGE,)):
        """An app whose configuration finds `lib` in its own folder: locking it reads lib's checksum."""
        app = self.app(usages)
        write_project(os.path.join(app, "vendor", "lib"), "lib")
        with open(os.path.join(app, "bundra.toml"), "w", encoding="utf-8") as f:
            f.write('[[project]]\nidentifiers = ["pkg:bundra/acme/lib"]\nsources = [{ src_path = "vendor/lib" }]\n')
        return app

    def app_with_non_ascii_source(self):
        app = self.app()
        with open(os.path.join(app, "extra.sysml"), "w", encoding="utf-8") as f:
            f.write("package Größe;\n")
        return app

    def locked_app_with_vendored_lib(self):
        app = self.app_with_vendored_lib()
        self.assert_ok(self.bundra("lock", "--no-index", cwd=app))
        return app

    def test_a_python_call_raises_and_the_interpreter_goes_on(self):
        cases = [
            (CURL, lambda: self.app([{"resource": "urn:kpar:lib"}]),
             "_bundra_core.do_lock_py('.', {'use_config': False, 'default_index': ['%s']}, None, [], False)"
             % NO_INDEX_URL),
            (ICU, self.locked_app_with_vendored_lib,
             "_bundra_core.do_sync_py('.', open('bundra-lock.toml').read(), {'use_config': True, 'no_index': True},"
             " None, [], False)"),
            (ICU, lambda: self.app(name="grüße"), "_bundra_core.do_build_py('out.kpar', '.', None)"),
            # The tables module compares names case-insensitively.
            (ICU, self.app, "import quarve._quarve_ext as tables; tables.suggest_qualified_names('P::a', ['P::A'])"),
        ]
        for library, make_app, statement in cases:
            with self.subTest(library=library, statement=statement[:40]):
                soname, result = self.run_without(library, CALL_THEN_GO_ON, statement, cwd=make_app())
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(lines[-1], "went on", result.stdout)
                self.assertIn(f"cannot load {soname}", lines[-2])

    def test_the_command_line_reports_an_error_and_exits_with_1(self):
        # A bus is named (none answers there): without one the keyring is known absent before its
        # library would be loaded.
        without_test_store = {k: v for k, v in self.env.items() if k != "BUNDRA_TEST_CREDENTIAL_STORE"}
        without_test_store["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + self.path("no-bus")
        named = "cannot load {soname}"
        cases = [
            (CURL, lambda: self.app([{"resource": "urn:kpar:lib"}]),
             ["lock", "--no-config", "--default-index", NO_INDEX_URL], None, named),
            # The lockfile is there: the install is the first to need ICU.
            (ICU, self.locked_app_with_vendored_lib, ["sync", "--no-index"], None, named),
            # Indexing names past ASCII needs ICU; ASCII sources build without it (below).
            (ICU, self.app_with_non_ascii_source, ["include", "extra.sysml"], None, named),
            (ICU, lambda: self.app(name="grüße"), ["build"], None, named),
            # The URL parser has only its own kinds of error to give.
            (ICU, self.app, ["info", "--index", "https://bücher.example/"], None,
             "an international domain name needs ICU, which cannot be loaded"),
            # An index's path for an IRI whose host is past ASCII is its Punycode form.
            (ICU, self.app_with_empty_index, ["index", "yank", "--version", "1.0.0", "https://bücher.example/x",
                                              "--index-root", "index"],
             None, "host `bücher.example` cannot be converted to Punycode"),
            # Without the test store, logging out needs the keyring itself.
            (SECRET, self.app, ["auth", "logout"], without_test_store, named),
        ]
        for library, make_app, args, env, expected in cases:
            with self.subTest(library=library, args=args[:2]):
                soname, result = self.run_without(library, RUN_CLI, "bundra", *args, cwd=make_app(), env=env)
                self.assertEqual(result.returncode, 1, result.stderr)
                error_lines = [line for line in result.stderr.splitlines() if line.startswith("error: ")]
                self.assertEqual(len(error_lines), 1, result.stderr)
                self.assertIn(expected.format(soname=soname), result.stderr)

    def test_a_command_that_needs_no_icu_runs_without_it(self):
        cases = [
            # Removing a usage logs the removed lock entries in quoted form.
            (self.locked_app_with_vendored_lib, ["remove", "pkg:bundra/acme/lib"], "Removed"),
            (self.locked_app_with_vendored_lib, ["build"], "Building"),
            # A quoted text past ASCII in a message: without ICU to classify it, it is escaped.
            (lambda: write_project(self.path("other"), "other", version="1.0.\u00fc"), ["build"],
             "unexpected character '\\u{fc}'"),
        ]
        for make_app, args, expected in cases:
            with self.subTest(command=args[0], expected=expected):
                _, result = self.run_without(ICU, RUN_CLI, "bundra", *args, cwd=make_app())
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(expected, result.stderr)

    def test_hashing_runs_without_libcrypto(self):
        # Locking reads the vendored project's checksum, syncing checks the archive's digest and a
        # build writes its members' checksums: none loads libcrypto, which only curl needs.
        cases = [
            (self.app_with_vendored_lib, ["lock", "--no-index"]),
            (self.locked_app_with_vendored_lib, ["sync", "--no-index"]),
            (self.app, ["build"]),
        ]
        for make_app, args in cases:
            with self.subTest(command=args[0]):
                _, result = self.run_without(CRYPTO, RUN_CLI, "bundra", *args, cwd=make_app())
                self.assertEqual(result.returncode, 0, result.stderr)
        # A request needs it, with curl: refused as any library that cannot be loaded is.
        _, result = self.run_without(CRYPTO, RUN_CLI, "bundra", "lock", "--no-config", "--default-index",
                                     NO_INDEX_URL, cwd=self.app([{"resource": "urn:kpar:lib"}]))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("error: cannot load libcurl.so.", result.stderr)

    def test_an_add_whose_relock_cannot_load_icu_puts_the_project_back(self):
        app = self.app_with_vendored_lib(usages=())
        before = read_bytes(os.path.join(app, ".project.json"))
        soname, result = self.run_without(ICU, RUN_CLI, "bundra", "add", "pkg:bundra/acme/lib", "--no-index", cwd=app)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"error: cannot load {soname}", result.stderr)
        self.assertEqual(read_bytes(os.path.join(app, ".project.json")), before)
        self.assertFalse(os.path.exists(os.path.join(app, "bundra-lock.toml")))


if __name__ == "__main__":
    unittest.main()
