"""`bundra lock` and `bundra sync` through `_run_cli`, against an index built with
`bundra index init/add` and served on loopback, and against configured overrides."""

import os
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, read_text, write_project

LIB_USAGE = {"resource": "pkg:bundra/acme/lib", "versionConstraint": "^1.0.0"}


class IndexedLockSyncTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.index_with_lib()
        self.app = write_project(self.path("app"), "app", version="0.1.0", usages=[LIB_USAGE])

    def serve(self, delays=None):
        os.makedirs(self.path("server"), exist_ok=True)
        index = LoopbackIndex(self.path("index"), self.path("server"), delays)
        self.addCleanup(index.close)
        return index

    def assert_lib_installed(self):
        env_toml = read_text(os.path.join(self.app, ".bundra", "env.toml"))
        self.assertIn('name = "lib"\nversion = "1.0.0"\npath = "lib/acme-lib_1.0.0"', env_toml)
        self.assertTrue(os.path.isfile(os.path.join(self.app, ".bundra", "lib", "acme-lib_1.0.0", "lib.sysml")))

    def test_lock_then_sync(self):
        index = self.serve()
        os.makedirs(os.path.join(self.app, "src"))
        self.assert_ok(self.bundra("lock", "--default-index", index.url, cwd=os.path.join(self.app, "src")))
        lockfile = read_text(os.path.join(self.app, "bundra-lock.toml"))
        self.assertIn(f'{{ index_kpar = "{index.url}acme/lib/1.0.0/project.kpar", kpar_size = ', lockfile)
        self.assertIn('sources = [\n    { editable = "." },\n]', lockfile)

        relock = self.assert_ok(self.bundra("lock", "--default-index", index.url, cwd=self.app))
        self.assertEqual(read_text(os.path.join(self.app, "bundra-lock.toml")), lockfile, relock.stderr)

        synced = self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertIn("Installing", synced.stderr)
        self.assert_lib_installed()

    def test_sync_without_lockfile_locks_first(self):
        index = self.serve()
        result = self.assert_ok(self.bundra("sync", "--default-index", index.url, cwd=self.app))
        self.assertIn("Creating env", result.stderr)
        self.assertIn("pkg:bundra/acme/lib", read_text(os.path.join(self.app, "bundra-lock.toml")))
        self.assert_lib_installed()

    def test_a_second_thread_runs_while_lock_runs(self):
        index = self.serve(delays={"acme/lib/versions.json": 0.6})
        script = """
import sys, threading, time, _bundra_core
ticks = []
stop = threading.Event()
def tick():
    while not stop.is_set():
        ticks.append(time.monotonic())
        time.sleep(0.05)
ticker = threading.Thread(target=tick)
ticker.start()
time.sleep(0.1)
before = len(ticks)
code = _bundra_core._run_cli(["bundra", "lock", "--default-index", sys.argv[1]])
during = len(ticks) - before
stop.set()
ticker.join()
print(code, during)
"""
        result = self.run_script(script, index.url, cwd=self.app)
        code, during = result.stdout.split()
        self.assertEqual(code, "0", result.stderr)
        self.assertGreaterEqual(int(during), 6, result.stderr)
        self.assertIn("/acme/lib/versions.json", index.requests())


class LockSyncWithoutIndexTest(CliTestCase):
    def test_configured_source_overrides_the_usage(self):
        app = write_project(self.path("app"), "app", usages=[LIB_USAGE])
        write_project(os.path.join(app, "vendor", "lib"), "lib")
        with open(os.path.join(app, "bundra.toml"), "w", encoding="utf-8") as f:
            f.write('[[project]]\nidentifiers = ["pkg:bundra/acme/lib"]\nsources = [{ src_path = "vendor/lib" }]\n')
        cut_off = self.bundra("lock", "--no-config", "--no-index", cwd=app)
        self.assertEqual(cut_off.returncode, 1)
        self.assertIn("pkg:bundra/acme/lib", cut_off.stderr)

        self.assert_ok(self.bundra("sync", "--no-index", cwd=app))
        self.assertIn('{ src_path = "vendor/lib"', read_text(os.path.join(app, "bundra-lock.toml")))
        self.assertTrue(os.path.isfile(os.path.join(app, ".bundra", "lib", "acme-lib_1.0.0", "lib.sysml")))

    def test_broken_configuration_entries_fail_before_locking(self):
        app = write_project(self.path("app"), "app")
        cases = [
            ('[[project]]\nidentifiers = ["acme/lib"]\nsources = []\n', "error: no scheme found in an absolute IRI"),
            ('[[project]]\nidentifiers = ["urn:kpar:x"]\nsources = [{ remote_src = "not a url" }]\n',
             "failed to parse project url `not a url`"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with open(os.path.join(app, "bundra.toml"), "w", encoding="utf-8") as f:
                    f.write(text)
                result = self.bundra("lock", "--no-index", cwd=app)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(app, "bundra-lock.toml")))

    def test_a_workspace_member_at_the_root_passes_its_identifiers(self):
        write_project(self.path("ws"), "app")
        with open(self.path("ws", ".workspace.json"), "w", encoding="utf-8") as f:
            f.write('{"projects": [{"path": ".", "iris": ["urn:kpar:app"]}]}')
        self.assert_ok(self.bundra("lock", "--no-index", cwd=self.path("ws")))
        self.assertIn('identifiers = [\n    "urn:kpar:app",\n]', read_text(self.path("ws", "bundra-lock.toml")))

    def test_add_in_a_member_locks_under_its_identifiers_and_records_its_own_directory(self):
        member = write_project(self.path("ws", "projects", "a"), "a")
        write_project(self.path("ws", "lib"), "lib")
        with open(self.path("ws", ".workspace.json"), "w", encoding="utf-8") as f:
            f.write('{"projects": [{"path": "projects/a", "iris": ["urn:kpar:a"]}]}')
        self.assert_ok(self.bundra("add", "urn:kpar:lib", "--as-local-src", "../../lib", "--no-index", cwd=member))
        self.assertIn('identifiers = [\n    "urn:kpar:a",\n]', read_text(os.path.join(member, "bundra-lock.toml")))
        env_toml = read_text(self.path("ws", ".bundra", "env.toml"))
        self.assertIn('name = "a"\nversion = "1.0.0"\npath = "projects/a"\nidentifiers = [\n    "urn:kpar:a",\n]\n'
                      'usages = [\n    "urn:kpar:lib",\n]\neditable = true\nworkspace = true\n', env_toml)

    def test_a_member_syncs_editable_paths_of_the_workspace_as_locked(self):
        # In a workspace the lock's paths are relative to its root; only the member's own `.` is re-based.
        member = write_project(self.path("ws", "app"), "app", usages=[{"resource": "urn:kpar:lib"}])
        write_project(self.path("ws", "lib"), "lib")
        with open(self.path("ws", ".workspace.json"), "w", encoding="utf-8") as f:
            f.write('{"projects": [{"path": "app", "iris": ["urn:kpar:app"]}, '
                    '{"path": "lib", "iris": ["urn:kpar:lib"]}]}')
        entry = '[[project]]\npublisher = "acme"\nname = "{0}"\nversion = "1.0.0"\n' \
                'identifiers = [\n    "urn:kpar:{0}",\n]\n{1}sources = [\n    {{ editable = "{2}" }},\n]\n'
        with open(os.path.join(member, "bundra-lock.toml"), "w", encoding="utf-8") as f:
            f.write('lock_version = "0.5"\n\n' + entry.format("app", 'usages = [\n    "urn:kpar:lib",\n]\n', ".")
                    + "\n" + entry.format("lib", "", "lib"))
        self.assert_ok(self.bundra("sync", "--no-index", cwd=member))
        env_toml = read_text(self.path("ws", ".bundra", "env.toml"))
        for name in ("app", "lib"):
            with self.subTest(name=name):
                self.assertRegex(env_toml, f'name = "{name}"\nversion = "1.0.0"\npath = "{name}"\n'
                                           '(.|\n)*?editable = true\nworkspace = true\n')

    def test_a_members_relative_usage_is_read_from_the_member(self):
        # `../lib` of the member `ws/app` is `ws/lib`, not the same-named project beside the workspace.
        member = write_project(self.path("ws", "app"), "app")
        write_project(self.path("ws", "lib"), "lib")
        write_project(self.path("lib"), "lib", version="9.9.9", package="Decoy")
        with open(self.path("ws", ".workspace.json"), "w", encoding="utf-8") as f:
            f.write('{"projects": [{"path": "app", "iris": ["urn:kpar:app"]}]}')
        self.assert_ok(self.bundra("experimental", "add", "--dir", "../lib", cwd=member))
        lockfile = read_text(os.path.join(member, "bundra-lock.toml"))
        # The lock's paths stay relative to the workspace root.
        self.assertRegex(lockfile, 'name = "lib"\nversion = "1.0.0"\n(.|\n)*?src_path = "lib"')
        self.assertNotIn("9.9.9", lockfile)

    def test_sync_refuses_a_broken_lockfile_and_creates_nothing(self):
        app = write_project(self.path("app"), "app")
        with open(os.path.join(app, "bundra-lock.toml"), "w", encoding="utf-8") as f:
            f.write("lock_version = [\n")
        result = self.bundra("sync", "--no-index", cwd=app)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"error: invalid lockfile `{app}/bundra-lock.toml`:\n", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(app, ".bundra")))

    def test_a_sync_with_nothing_to_do_leaves_env_toml_alone_unless_its_text_differs(self):
        app = write_project(self.path("app"), "app")
        self.assert_ok(self.bundra("sync", "--no-index", cwd=app))
        manifest = os.path.join(app, ".bundra", "env.toml")
        written = read_text(manifest)
        self.assertIn("editable = true\n", written)
        before = os.stat(manifest)
        again = self.bundra("sync", "--no-index", cwd=app)
        self.assert_ok(again)
        self.assertIn("nothing to do", again.stderr)
        after = os.stat(manifest)
        self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
        # The same records in another layout, and an entry of the user's own directory edited:
        # both are written back as the sync writes them.
        for edited in (written.replace('version = "0.1"\n', 'version  =  "0.1"  # edited\n'),
                       written.replace('name = "app"', 'name = "edited"')):
            with self.subTest(edited=edited):
                self.assertNotEqual(edited, written)
                with open(manifest, "w", encoding="utf-8") as f:
                    f.write(edited)
                self.assert_ok(self.bundra("sync", "--no-index", cwd=app))
                self.assertEqual(read_text(manifest), written)

    def test_a_locked_standard_library_is_provided_at_its_version_only(self):
        # The embedded table is read only for the IRIs a lockfile names; a standard library named
        # is still skipped at its own version and refused at another.
        iri = "https://www.omg.org/spec/KerML/20250201/Function-Library.kpar"
        for version, refusal in (("1.0.0", None), ("9.9.9", "tried to install a non-provided version 9.9.9 of "
                                                            f"`{iri}`, which is\nan IRI marked as being provided")):
            with self.subTest(version=version):
                app = write_project(self.path(f"app-{version}"), "app")
                with open(os.path.join(app, "bundra-lock.toml"), "w", encoding="utf-8") as f:
                    f.write(f'lock_version = "0.5"\n\n[[project]]\nname = "Function Library"\nversion = "{version}"\n'
                            f'identifiers = [\n    "{iri}",\n]\nsources = [\n    {{ src_path = "missing", checksum = "{"0" * 64}" }},\n]\n')
                result = self.bundra("-v", "sync", "--no-index", cwd=app)
                if refusal is None:
                    self.assert_ok(result)
                    self.assertIn(f"`{iri}` is marked as provided, skipping installation", result.stderr)
                    self.assertNotIn("Function Library", read_text(os.path.join(app, ".bundra", "env.toml")))
                else:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(refusal, result.stderr)

    def test_sync_outside_a_project_uses_the_lockfile_of_the_current_directory(self):
        lock = ("# This file is automatically generated by Bundra and is not intended to be edited manually.\n\n"
                'lock_version = "0.5"\n')
        with open(self.path("bundra-lock.toml"), "w", encoding="utf-8") as f:
            f.write(lock)
        self.assert_ok(self.bundra("sync", "--no-index"))
        self.assertTrue(os.path.isfile(self.path(".bundra", "env.toml")))


if __name__ == "__main__":
    unittest.main()
