"""Writes of a user's files through symbolic links, from the command line and from Python: a link
whose target lies outside the project and its workspace (a cloned repository can plant one towards
a shell start-up file) is refused before anything is written; a link inside is written through."""

import os
import resource
import shutil
import signal
import subprocess
import sys
import time
import unittest

import _bundra_core as bundra_core
import bundra

from bundra_fixtures import NO_INDEX
from cli_fixtures import RUN_CLI, CliTestCase, read_text, write_project

START_UP = "# a shell start-up file\n"


class LinkedFilesTestCase(CliTestCase):
    def setUp(self):
        super().setUp()
        self.app = write_project(self.path("app"), "app")
        write_project(self.path("lib"), "lib")
        self.victim = self.path("victim")

    def plant(self, name, link_text, victim_text=None):
        """`app/name` replaced by a link reading `link_text`; the victim holds `victim_text` (none: absent)."""
        link = os.path.join(self.app, name)
        if victim_text is not None:
            with open(self.victim, "w", encoding="utf-8") as f:
                f.write(victim_text)
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(link_text, link)
        return link

    def assert_refused(self, message, link, link_text, leads_to):
        self.assertIn(f"`{link}` is a symbolic link to `{leads_to}`, outside the project", message)
        self.assertEqual(os.readlink(link), link_text)

    def assert_nothing_beside_the_victim(self):
        self.assertEqual(sorted(os.listdir(self.root)), ["app", "home", "lib"] +
                         (["victim"] if os.path.lexists(self.victim) else []))


class CommandLine(LinkedFilesTestCase):
    def test_a_link_out_of_the_project_is_refused_and_left_as_it_was(self):
        originals = {name: read_text(os.path.join(self.app, name)) for name in (".project.json", ".meta.json")}
        with open(os.path.join(self.app, "extra.sysml"), "w", encoding="utf-8") as f:
            f.write("package Extra;\n")
        cases = [
            ("bundra-lock.toml", "../victim", START_UP, ("lock", "--no-index")),
            ("bundra-lock.toml", self.victim, START_UP, ("lock", "--no-index")),
            ("bundra.toml", "../victim", START_UP, ("add", "urn:kpar:lib", "--as-local-src", "../lib", "--no-index")),
            (".project.json", "../victim", originals[".project.json"], ("add", "urn:kpar:lib", "--no-lock")),
            (".meta.json", "../victim", originals[".meta.json"], ("include", "extra.sysml")),
        ]
        for name, link_text, victim_text, args in cases:
            with self.subTest(file=name, link=link_text, command=args[0]):
                link = self.plant(name, link_text, victim_text)
                try:
                    result = self.bundra(*args, cwd=self.app)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("error: ", result.stderr)
                    self.assert_refused(result.stderr, link, link_text, self.victim)
                    self.assertEqual(read_text(self.victim), victim_text)
                    self.assert_nothing_beside_the_victim()
                finally:
                    os.remove(link)
                    os.remove(self.victim)
                    if name in originals:
                        with open(link, "w", encoding="utf-8") as f:
                            f.write(originals[name])

    def test_a_dangling_link_out_of_the_project_creates_nothing(self):
        cases = [
            ("../victim", self.victim),
            ("../app/../victim", self.victim),
            ("../missing-dir/victim", self.path("missing-dir", "victim")),
        ]
        for link_text, leads_to in cases:
            with self.subTest(link=link_text):
                link = self.plant("bundra-lock.toml", link_text)
                result = self.bundra("sync", "--no-index", cwd=self.app)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assert_refused(result.stderr, link, link_text, leads_to)
                self.assert_nothing_beside_the_victim()
                self.assertFalse(os.path.lexists(self.victim))

    def test_links_inside_the_workspace_are_written_through(self):
        ws = self.path("ws")
        member = write_project(os.path.join(ws, "app"), "app")
        write_project(os.path.join(ws, "lib"), "lib")
        with open(os.path.join(ws, ".workspace.json"), "w", encoding="utf-8") as f:
            f.write('{"projects": [{"path": "app", "iris": ["urn:kpar:app"]}]}')
        os.makedirs(os.path.join(ws, "shared"))
        with open(os.path.join(ws, "shared", "bundra.toml"), "w", encoding="utf-8") as f:
            f.write("# shared\n")
        # The lockfile's link dangles (its target is created) and goes through a directory link.
        os.symlink("shared", os.path.join(ws, "via"))
        os.symlink("../via/app-lock.toml", os.path.join(member, "bundra-lock.toml"))
        os.symlink(os.path.join(ws, "shared", "bundra.toml"), os.path.join(member, "bundra.toml"))
        self.assert_ok(self.bundra("add", "urn:kpar:lib", "--as-local-src", "../lib", "--no-index", cwd=member))
        for name, target, expected in (("bundra-lock.toml", "app-lock.toml", "lock_version"),
                                       ("bundra.toml", "bundra.toml", "# shared\n")):
            with self.subTest(file=name):
                self.assertTrue(os.path.islink(os.path.join(member, name)))
                written = read_text(os.path.join(ws, "shared", target))
                self.assertIn(expected, written)
                self.assertIn("urn:kpar:lib", written)

    def test_a_workspace_that_does_not_list_the_project_widens_nothing(self):
        # A project unpacked below a workspace that does not list it, and one below a planted
        # `{"projects": []}`: neither may reach the workspace's other files through a link.
        for listing in ('{"projects": [{"path": "app", "iris": ["urn:kpar:app"]}]}', '{"projects": []}'):
            with self.subTest(workspace=listing):
                ws = self.path("ws")
                member = write_project(os.path.join(ws, "app"), "app")
                with open(os.path.join(ws, ".workspace.json"), "w", encoding="utf-8") as f:
                    f.write(listing)
                source = os.path.join(member, "main.sysml")
                with open(source, "w", encoding="utf-8") as f:
                    f.write("package Main;\n")
                evil = write_project(os.path.join(ws, "vendor", "evil"), "evil")
                link = os.path.join(evil, "bundra-lock.toml")
                os.symlink("../../app/main.sysml", link)
                result = self.bundra("lock", "--no-index", cwd=evil)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"`{link}` is a symbolic link to `{source}`, outside the project", result.stderr)
                self.assertEqual(read_text(source), "package Main;\n")
                self.assertNotIn("lock_version", "".join(read_text(os.path.join(ws, "app", name))
                                                         for name in os.listdir(os.path.join(ws, "app"))))
                shutil.rmtree(ws)

    def test_a_link_to_a_directory_is_refused_before_anything_is_written(self):
        os.makedirs(os.path.join(self.app, "sub"))
        for link_text in (".", "sub"):
            with self.subTest(link=link_text):
                link = self.plant("bundra-lock.toml", link_text)
                before = {d: sorted(os.listdir(d)) for d in (self.root, self.app, os.path.join(self.app, "sub"))}
                result = self.bundra("lock", "--no-index", cwd=self.app)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"`{link}` is a symbolic link to the directory", result.stderr)
                self.assertEqual({d: sorted(os.listdir(d)) for d in before}, before)
                os.remove(link)

    def test_a_hard_link_to_a_file_outside_keeps_that_file(self):
        with open(self.victim, "w", encoding="utf-8") as f:
            f.write(START_UP)
        lockfile = os.path.join(self.app, "bundra-lock.toml")
        os.link(self.victim, lockfile)
        self.assert_ok(self.bundra("lock", "--no-index", cwd=self.app))
        self.assertEqual(read_text(self.victim), START_UP)
        self.assertIn("lock_version", read_text(lockfile))

    def test_a_failing_write_leaves_the_old_file_and_no_temporary_file(self):
        # A file-size limit makes the write fail part way, as a full disk does.
        lockfile = os.path.join(self.app, "bundra-lock.toml")
        with open(lockfile, "w", encoding="utf-8") as f:
            f.write("# old lock\n")

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (16, 16))

        result = subprocess.run([sys.executable, "-c", RUN_CLI, "bundra", "lock", "--no-index"], cwd=self.app,
                                env=self.env, capture_output=True, text=True, timeout=120,
                                preexec_fn=limit_file_size)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(read_text(lockfile), "# old lock\n")
        self.assertEqual(sorted(os.listdir(self.app)), [".meta.json", ".project.json", "app.sysml", "bundra-lock.toml"])

    def test_a_write_killed_at_any_point_leaves_the_old_or_the_new_file(self):
        # Killed at points spread over a run: the lockfile is whole (old or new), and any
        # temporary file is in the directory that receives the lockfile, nowhere else.
        lockfile = os.path.join(self.app, "bundra-lock.toml")
        with open(lockfile, "w", encoding="utf-8") as f:
            f.write("# old lock\n")
        before = sorted(os.listdir(self.root))
        for step in range(12):
            child = subprocess.Popen([sys.executable, "-c", RUN_CLI, "bundra", "lock", "--no-index"], cwd=self.app,
                                     env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(step * 0.02)
            child.kill()
            child.wait()
            text = read_text(lockfile)
            self.assertTrue(text == "# old lock\n" or (text.startswith("# This file") and text.endswith("\n")), text)
            self.assertEqual(sorted(os.listdir(self.root)), before)
            self.assertTrue(all(name.startswith(".bundra-lock.toml.tmp") or name in (
                ".meta.json", ".project.json", "app.sysml", "bundra-lock.toml") for name in os.listdir(self.app)))

    def test_a_config_file_named_on_the_command_line_is_written_through_its_links(self):
        dotfiles = self.path("home", "dotfiles")
        os.makedirs(dotfiles)
        real = os.path.join(dotfiles, "bundra.toml")
        with open(real, "w", encoding="utf-8") as f:
            f.write("# mine\n")
        os.makedirs(self.path("home", ".config", "bundra"))
        named = self.path("home", ".config", "bundra", "bundra.toml")
        os.symlink("../../dotfiles/bundra.toml", named)
        self.assert_ok(self.bundra("--config-file", named, "add", "urn:kpar:lib", "--as-local-src", "../lib",
                                   "--no-index", cwd=self.app))
        self.assertTrue(os.path.islink(named))
        written = read_text(real)
        self.assertTrue(written.startswith("# mine\n"))
        self.assertIn("urn:kpar:lib", written)

class PythonFunctions(LinkedFilesTestCase):
    def test_a_link_out_of_the_project_is_refused(self):
        app_info = read_text(os.path.join(self.app, ".project.json"))
        usage = {"resource": "urn:kpar:lib", "version_constraint": None}
        cases = [
            ("bundra-lock.toml", START_UP, lambda: bundra_core.do_lock_py(self.app, NO_INDEX, None, [], True),
             bundra.ProjectError),
            (".project.json", app_info, lambda: bundra_core.do_add_usage_py(self.app, usage),
             bundra.ProjectError),
        ]
        for name, victim_text, call, raised in cases:
            with self.subTest(file=name):
                link = self.plant(name, "../victim", victim_text)
                with self.assertRaises(raised) as caught:
                    call()
                self.assert_refused(str(caught.exception), link, "../victim", self.victim)
                self.assertEqual(read_text(self.victim), victim_text)
                self.assert_nothing_beside_the_victim()


if __name__ == "__main__":
    unittest.main()
