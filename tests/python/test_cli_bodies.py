"""The bodies of add, env install/uninstall, clone and info, through `_run_cli` in subprocesses."""

import functools
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

RUN = "import sys, _bundra_core; sys.exit(_bundra_core._run_cli(['bundra', *sys.argv[1:]]))"


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=2)


def meta(files=None):
    return {"index": {}, "created": "2025-01-01T00:00:00.000000Z", "checksum": files or {}}


def make_project(directory, name, version="1.0.0", publisher="acme", usage=None):
    os.makedirs(directory, exist_ok=True)
    info = {"name": name, "publisher": publisher, "version": version, "usage": usage or []}
    if publisher is None:
        del info["publisher"]
    write_json(os.path.join(directory, ".project.json"), info)
    write_json(os.path.join(directory, ".meta.json"), meta())


def make_kpar(path, name, version, publisher="acme"):
    info = {"name": name, "publisher": publisher, "version": version, "usage": []}
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr(".project.json", json.dumps(info))
        archive.writestr(".meta.json", json.dumps(meta()))
    return path


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class CliTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self.tmp.name)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)

    def tearDown(self):
        self.tmp.cleanup()

    def run_cli(self, *args, cwd, prefix=()):
        env = {k: v for k, v in os.environ.items() if not k.startswith("BUNDRA_")}
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"), BUNDRA_LOG_STYLE="never")
        return subprocess.run([*prefix, sys.executable, "-c", RUN, *args], cwd=cwd, env=env, capture_output=True,
                              text=True, timeout=120)

    def assert_ok(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)

    def serve_directory(self, directory):
        handler = functools.partial(SimpleHTTPRequestHandler, directory=directory)
        handler.log_message = lambda *a: None
        server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return f"http://127.0.0.1:{server.server_address[1]}/"

    def serve_index(self, versions):
        """A local index of project `lib` by `acme` in `versions`, served on loopback."""
        index = os.path.join(self.root, "index-" + "-".join(versions))
        work = os.path.join(self.root, "kpars")
        os.makedirs(work, exist_ok=True)
        self.assert_ok(self.run_cli("index", "init", "--index-root", index, cwd=self.root))
        for version in versions:
            kpar = make_kpar(os.path.join(work, f"lib-{version}.kpar"), "lib", version)
            self.assert_ok(self.run_cli("index", "add", "--kpar-path", kpar, "--index-root", index, cwd=self.root))
        return self.serve_directory(index)


class AddTest(CliTest):
    def link_to_store(self, app, name, content):
        """`app/name` as a symbolic link into a folder of the project, whose file holds `content`."""
        store = os.path.join(app, "store")
        os.makedirs(store, exist_ok=True)
        with open(os.path.join(store, name), "w", encoding="utf-8") as f:
            f.write(content)
        if os.path.exists(os.path.join(app, name)):
            os.remove(os.path.join(app, name))
        os.symlink(os.path.join(store, name), os.path.join(app, name))
        return os.path.join(store, name)

    def test_writes_of_the_users_files_keep_their_links(self):
        app, lib = os.path.join(self.root, "app"), os.path.join(self.root, "lib")
        make_project(app, "app")
        make_project(lib, "lib")
        info_text = read(os.path.join(app, ".project.json"))
        info = self.link_to_store(app, ".project.json", info_text)
        config = self.link_to_store(app, "bundra.toml", "# mine\n")
        lockfile = self.link_to_store(app, "bundra-lock.toml", "")
        self.assert_ok(self.run_cli("add", "urn:kpar:lib", "--as-local-src", "../lib", "--no-index", cwd=app))
        for name, target, expected in ((".project.json", info, "urn:kpar:lib"), ("bundra.toml", config, "../lib"),
                                       ("bundra-lock.toml", lockfile, "urn:kpar:lib")):
            with self.subTest(file=name):
                self.assertTrue(os.path.islink(os.path.join(app, name)))
                self.assertIn(expected, read(target))

        # A failed add restores `.project.json` through its link.
        before = read(info)
        failed = self.run_cli("add", "urn:kpar:missing", "--no-index", cwd=app)
        self.assertEqual(failed.returncode, 1)
        self.assertTrue(os.path.islink(os.path.join(app, ".project.json")))
        self.assertEqual(read(info), before)

    def test_a_file_this_process_may_not_write_is_refused_and_keeps_its_content(self):
        app = os.path.join(self.root, "app")
        make_project(app, "app")
        # Without the power to override file modes, a read-only file fails as writing it in place
        # would, after the work that produced its new content, whichever file it is.
        no_override = ("setpriv", "--bounding-set", "-dac_override,-dac_read_search")
        cases = [
            ("bundra-lock.toml", ("lock", "--no-index")),
            (".project.json", ("info", "version", "--set", "1.0.1")),
            (".meta.json", ("include", "a.sysml")),
        ]
        with open(os.path.join(app, "bundra-lock.toml"), "w", encoding="utf-8") as f:
            f.write("# an earlier lock\n")
        with open(os.path.join(app, "a.sysml"), "w", encoding="utf-8") as f:
            f.write("package A;\n")
        for name, args in cases:
            with self.subTest(file=name):
                path = os.path.join(app, name)
                before = read(path)
                os.chmod(path, 0o444)
                result = self.run_cli(*args, cwd=app, prefix=no_override)
                os.chmod(path, 0o644)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"failed to write file\n  `{path}`:\n  Permission denied (os error 13)\n", result.stderr)
                self.assertEqual(read(path), before)

    def test_add_records_the_source_locks_and_syncs(self):
        app, lib = os.path.join(self.root, "app"), os.path.join(self.root, "lib")
        make_project(app, "app")
        make_project(lib, "lib")
        result = self.run_cli("add", "urn:kpar:lib", "--as-local-src", "../lib", "--no-index", cwd=app)
        self.assert_ok(result)
        config = os.path.join(app, "bundra.toml")
        self.assertEqual(result.stderr, f"    Creating configuration file at `{config}`\n"
                                        f"      Adding source for `urn:kpar:lib` to configuration file at `{config}`\n"
                                        "      Adding usage: IRI `urn:kpar:lib`\n"
                                        "    Creating env\n"
                                        "     Syncing env\n"
                                        "  Installing `urn:kpar:lib` 1.0.0\n")
        self.assertEqual(read(config), '[[project]]\nidentifiers = [\n    "urn:kpar:lib",\n]\n'
                                       'sources = [\n    { src_path = "../lib" },\n]\n')
        self.assertIn("urn:kpar:lib", read(os.path.join(app, "bundra-lock.toml")))
        self.assertIn("urn:kpar:lib", read(os.path.join(app, ".bundra", "env.toml")))
        self.assertEqual(json.loads(read(os.path.join(app, ".project.json")))["usage"],
                         [{"resource": "urn:kpar:lib"}])

        # The same IRI again with another source: its sources are replaced, a comment stays, and
        # the usage being there already, nothing else runs.
        with open(config, "a", encoding="utf-8") as f:
            f.write("# keep me\n")
        project_before = read(os.path.join(app, ".project.json"))
        self.assert_ok(self.run_cli("add", "urn:kpar:lib", "--as-editable", "../lib", "--no-index", cwd=app))
        self.assertEqual(read(config), '[[project]]\nidentifiers = [\n    "urn:kpar:lib",\n]\n'
                                       'sources = [\n    { editable = "../lib" },\n]\n# keep me\n')
        self.assertEqual(read(os.path.join(app, ".project.json")), project_before)

    def test_failed_sync_restores_project_json(self):
        app, lib = os.path.join(self.root, "app"), os.path.join(self.root, "lib")
        make_project(app, "app")
        make_project(lib, "lib")
        # A `.bundra` without `env.toml` is no environment, and creating one there is refused.
        os.makedirs(os.path.join(app, ".bundra"))
        before = open(os.path.join(app, ".project.json"), "rb").read()
        result = self.run_cli("add", "urn:kpar:lib", "--as-local-src", "../lib", "--no-index", cwd=app)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("refusing to overwrite", result.stderr)
        self.assertEqual(open(os.path.join(app, ".project.json"), "rb").read(), before)
        # Only the usage is taken back: the lock written before the sync failed stays.
        self.assertIn("urn:kpar:lib", read(os.path.join(app, "bundra-lock.toml")))

    def test_source_from_a_url_and_the_choice_of_configuration_file(self):
        app = os.path.join(self.root, "app")
        make_project(app, "app")
        served = os.path.join(self.root, "served")
        os.makedirs(served)
        make_kpar(os.path.join(served, "lib.kpar"), "lib", "1.0.0")
        url = self.serve_directory(served) + "lib.kpar"

        other = os.path.join(self.root, "other.toml")
        self.assert_ok(self.run_cli("--no-config", "--config-file", other, "add", "urn:kpar:lib", "--from-url", url,
                                    "--no-lock", "--no-index", cwd=app))
        self.assertEqual(read(other), '[[project]]\nidentifiers = [\n    "urn:kpar:lib",\n]\n'
                                      f'sources = [\n    {{ remote_kpar = "{url}" }},\n]\n')
        self.assertFalse(os.path.exists(os.path.join(app, "bundra.toml")))

        result = self.run_cli("--no-config", "add", "urn:kpar:two", "--as-remote-git", "https://example.org/two.git",
                              "--no-lock", cwd=app)
        self.assert_ok(result)
        self.assertIn("warning: project source for `urn:kpar:two` not added to any config file", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(app, "bundra.toml")))

    def test_failures_of_an_add_do_not_show_the_password_of_a_url(self):
        app = os.path.join(self.root, "app")
        make_project(app, "app")
        served = os.path.join(self.root, "empty")
        os.makedirs(served)
        url = self.serve_directory(served).replace("http://", "http://user:secret@") + "lib.kpar"
        for option in ("--from-url", "--as-remote-kpar", "--as-remote-src"):
            with self.subTest(option=option):
                result = self.run_cli("add", "urn:kpar:lib", option, url, "--no-index", cwd=app)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertNotIn("secret", result.stderr)
        # What the configuration records is the URL as given.
        self.assertIn(url, read(os.path.join(app, "bundra.toml")))

    def test_add_outside_a_project(self):
        result = self.run_cli("add", "urn:kpar:lib", "--as-local-src", ".", "--no-index", cwd=self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("error: unable to find interchange project in current directory", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "bundra.toml")))


    def test_experimental_add_by_directory(self):
        app, units = os.path.join(self.root, "app"), os.path.join(self.root, "units")
        make_project(app, "app")
        make_project(units, "units")
        self.assert_ok(self.run_cli("experimental", "add", "--dir", "../units", "--no-lock", cwd=app))
        self.assertEqual(json.loads(read(os.path.join(app, ".project.json")))["usage"],
                         [{"dir": "../units", "publisher": "acme", "name": "units"}])

        anonymous = os.path.join(self.root, "anonymous")
        make_project(anonymous, "anonymous", publisher=None)
        before = read(os.path.join(app, ".project.json"))
        result = self.run_cli("experimental", "add", "--dir", "../anonymous", cwd=app)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"error: project `{anonymous}` does not have a publisher,\n"
                      "which is required to add it as a path usage", result.stderr)
        self.assertEqual(read(os.path.join(app, ".project.json")), before)


class InfoTest(CliTest):
    def test_maintainer_list_edits(self):
        app = os.path.join(self.root, "app")
        make_project(app, "app")
        for args in (["--add", "Ann"], ["--add", "Bob"], ["--remove", "1"]):
            self.assert_ok(self.run_cli("info", "maintainer", *args, cwd=app))
        result = self.run_cli("info", "maintainer", "--numbered", cwd=app)
        self.assert_ok(result)
        self.assertEqual(result.stdout, "1: Bob\n")

    def test_archives_are_read_only(self):
        kpar = make_kpar(os.path.join(self.root, "lib.kpar"), "lib", "1.2.3")
        result = self.run_cli("info", "--path", kpar, "version", cwd=self.root)
        self.assert_ok(result)
        self.assertEqual(result.stdout, "1.2.3\n")
        refused = self.run_cli("info", "--path", kpar, "version", "--set", "2.0.0", cwd=self.root)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("error: `set` cannot be used with kpar archives", refused.stderr)
        # Nothing is resolved before a remote edit is refused.
        remote = self.run_cli("info", "--iri", "pkg:bundra/acme/lib", "description", "--clear", cwd=self.root)
        self.assertEqual(remote.returncode, 1)
        self.assertIn("error: `clear` cannot be used with remote projects", remote.stderr)

    def test_an_archive_without_a_project_file_lacks_that_file(self):
        info = json.dumps({"name": "lib", "publisher": "acme", "version": "1.0.0", "usage": []})
        cases = [  # archive members, field asked for, the file named
            ({"lib.sysml": "package Lib;\n"}, "name", ".project.json"),
            ({"lib.sysml": "package Lib;\n"}, "created", ".meta.json"),
            ({".project.json": info}, "created", ".meta.json"),
        ]
        for i, (members, field, file) in enumerate(cases):
            with self.subTest(members=sorted(members), field=field):
                kpar = os.path.join(self.root, f"partial-{i}.kpar")
                with zipfile.ZipFile(kpar, "w") as archive:
                    for name, text in members.items():
                        archive.writestr(name, text)
                result = self.run_cli("info", "--path", kpar, field, cwd=self.root)
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stderr.startswith(f"error: project does not appear to have a valid `{file}`\n"))


class IndexCommandsTest(CliTest):
    def test_clone_takes_the_greatest_release(self):
        url = self.serve_index(["1.0.0", "1.1.0", "2.0.0-beta.1"])
        result = self.run_cli("clone", "pkg:bundra/acme/lib", "-t", "out", "--default-index", url, cwd=self.root)
        self.assert_ok(result)
        out = os.path.join(self.root, "out")
        self.assertEqual(json.loads(read(os.path.join(out, ".project.json")))["version"], "1.1.0")
        # The cloned project is locked as the editable ".", under the IRI it was cloned by.
        lockfile = read(os.path.join(out, "bundra-lock.toml"))
        self.assertIn('identifiers = [\n    "pkg:bundra/acme/lib",\n]\nsources = [\n    { editable = "." },\n]', lockfile)
        self.assertTrue(os.path.exists(os.path.join(out, ".bundra", "env.toml")))
        self.assertIn("     Cloning project with IRI `pkg:bundra/acme/lib` to\n"
                      f"             `{out}`\n", result.stderr)
        self.assertIn("      Cloned `lib` 1.1.0\n", result.stderr)

    def test_clone_refusals_leave_the_target_alone(self):
        lib = os.path.join(self.root, "lib")
        make_project(lib, "lib")
        mismatch = self.run_cli("clone", "--path", lib, "--version", "1.0", "-t", "out", cwd=self.root)
        self.assertEqual(mismatch.returncode, 1)
        self.assertIn("error: given version 1.0 does not match project version 1.0.0", mismatch.stderr)
        self.assertEqual(os.listdir(os.path.join(self.root, "out")), [])

        with open(os.path.join(self.root, "out", ".keep"), "w", encoding="utf-8"):
            pass
        busy = self.run_cli("clone", "--path", lib, "-t", "out", cwd=self.root)
        self.assertEqual(busy.returncode, 1)
        self.assertIn(f"error: target directory not empty: `{os.path.join(self.root, 'out')}`", busy.stderr)

        self.assert_ok(self.run_cli("clone", "--path", lib, "-t", "copy", "--no-deps", cwd=self.root))
        self.assertEqual(sorted(os.listdir(os.path.join(self.root, "copy"))), [".meta.json", ".project.json"])

    def test_clone_inside_a_project_warns(self):
        app, lib = os.path.join(self.root, "app"), os.path.join(self.root, "lib")
        make_project(app, "app")
        make_project(lib, "lib")
        result = self.run_cli("clone", "--path", lib, "-t", "vendor/lib", "--no-deps", cwd=app)
        self.assert_ok(result)
        self.assertIn("warning: found an existing project in one of target path's parent\n"
                      f"         directories `{app}`", result.stderr)
        self.assertTrue(os.path.exists(os.path.join(app, "vendor", "lib", ".project.json")))

    def test_install_refuses_only_prereleases(self):
        url = self.serve_index(["2.0.0-beta.1", "2.0.0-beta.2"])
        result = self.run_cli("env", "install", "pkg:bundra/acme/lib", "--no-deps", "--default-index", url, cwd=self.root)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("error: interchange project `IRI `pkg:bundra/acme/lib`` has no released version,\n"
                      "only pre-releases (2.0.0-beta.2, 2.0.0-beta.1); pass the version to use one of them",
                      result.stderr)

    def test_install_with_and_without_dependencies_then_uninstall(self):
        url = self.serve_index(["1.0.0"])
        app = os.path.join(self.root, "app")
        make_project(app, "app")
        self.assert_ok(self.run_cli("env", "install", "pkg:bundra/acme/lib", "--default-index", url, cwd=app))
        env_toml = os.path.join(app, ".bundra", "env.toml")
        self.assertIn('"pkg:bundra/acme/lib"', read(env_toml))
        self.assert_ok(self.run_cli("env", "uninstall", "pkg:bundra/acme/lib", cwd=app))
        self.assertNotIn("pkg:bundra/acme/lib", read(env_toml))
        self.assert_ok(self.run_cli("env", "install", "pkg:bundra/acme/lib", "--no-deps", "--default-index", url, cwd=app))
        self.assertIn('"pkg:bundra/acme/lib"', read(env_toml))

    def test_install_of_a_standard_library_only_warns(self):
        iri = "https://www.omg.org/spec/KerML/20250201/Semantic-Library.kpar"
        result = self.run_cli("env", "install", iri, "--no-index", cwd=self.root)
        self.assert_ok(result)
        self.assertIn("warning: it's not recommended to install SysML v2/KerML standard\n"
                      f"                 library package `{iri}`,\n", result.stderr)
        self.assertIn("         to proceed anyway, pass `--include-std`", result.stderr)
        self.assertNotIn(iri, read(os.path.join(self.root, ".bundra", "env.toml")))

    def test_install_from_a_path(self):
        app, lib = os.path.join(self.root, "app"), os.path.join(self.root, "lib")
        make_project(app, "app")
        make_project(lib, "lib", version="1.0.0")
        mismatch = self.run_cli("env", "install", "urn:kpar:lib", "1.0", "--path", lib, "--no-index", cwd=app)
        self.assertEqual(mismatch.returncode, 1)
        self.assertIn("error: given version 1.0 does not match project version 1.0.0", mismatch.stderr)
        self.assert_ok(self.run_cli("env", "install", "urn:kpar:lib", "--path", lib, "--no-index", cwd=app))
        self.assertIn('"urn:kpar:lib"', read(os.path.join(app, ".bundra", "env.toml")))
        missing = self.run_cli("env", "uninstall", "urn:kpar:other", cwd=app)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("error: project `urn:kpar:other` not found in env", missing.stderr)


    def test_install_from_a_relative_path_locks_its_dependencies(self):
        app, lib, dep = (os.path.join(self.root, name) for name in ("app", "lib", "dep"))
        make_project(app, "app")
        make_project(dep, "dep")
        make_project(lib, "lib", usage=[{"resource": "file://" + dep}])
        installed = self.run_cli("env", "install", "urn:kpar:lib", "--path", "../lib", "--no-index", cwd=app)
        self.assert_ok(installed)
        self.assertIn(f"Installing `file://{dep}` 1.0.0", installed.stderr)
        env_toml = read(os.path.join(app, ".bundra", "env.toml"))
        self.assertIn('"urn:kpar:lib"', env_toml)
        self.assertIn(f'"file://{dep}"', env_toml)


if __name__ == "__main__":
    unittest.main()
