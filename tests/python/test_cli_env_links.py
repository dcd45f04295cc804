"""The project's environment directory `.bundra` and its `env.toml` as a cloned repository or
another user can plant them: a link leading outside the project is refused before anything there
is read or written, and no line of what it leads to is printed; a link inside is followed. Such a
link stops only the commands that use the environment. The temporaries a killed writer left of
`env.toml`, the lockfile or `.project.json` are removed by the next write of that file."""

import fcntl
import os
import unittest

import _bundra_core as bundra_core
import bundra

from cli_fixtures import CliTestCase, read_text, write_project

SECRET = "export GITHUB_TOKEN=ghp_n0t4r34lt0k3n\n"


class EnvironmentLinks(CliTestCase):
    def setUp(self):
        super().setUp()
        self.app = write_project(self.path("app"), "app")
        self.env_dir = os.path.join(self.app, ".bundra")
        self.manifest = os.path.join(self.env_dir, "env.toml")
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.outside = self.path("outside")
        os.makedirs(os.path.join(self.outside, ".ssh"))
        for name, text in ((".ssh/id_ed25519", "key"), ("env.toml", SECRET), ("secret", SECRET)):
            with open(os.path.join(self.outside, name), "w", encoding="utf-8") as f:
                f.write(text)

    def outside_files(self):
        found = {}
        for directory, _, files in os.walk(self.outside):
            for name in files:
                path = os.path.join(directory, name)
                found[os.path.relpath(path, self.outside)] = read_text(path)
        return found

    def assert_refused_unread(self, result, link, leads_to):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"`{link}` is a symbolic link to `{leads_to}`, outside the project", result.stderr)
        self.assertNotIn("ghp_", result.stderr + result.stdout)
        self.assertNotIn("Traceback", result.stderr)

    def test_an_env_toml_leading_outside_is_refused_unread(self):
        before = self.outside_files()
        cases = [
            ("../../outside/secret", self.path("outside/secret")),
            (self.path("outside/env.toml"), self.path("outside/env.toml")),
            ("../../outside", self.outside),
            ("/dev/zero", "/dev/zero"),
        ]
        for text, leads_to in cases:
            with self.subTest(link=text):
                os.remove(self.manifest)
                os.symlink(text, self.manifest)
                for args in (("sync", "--no-index"), ("env", "list")):
                    result = self.bundra(*args, cwd=self.app)
                    self.assert_refused_unread(result, self.manifest, leads_to)
                self.assertEqual(os.readlink(self.manifest), text)
        self.assertEqual(self.outside_files(), before)

    def test_an_env_toml_link_that_loops_fails_without_a_traceback(self):
        os.remove(self.manifest)
        os.symlink("env.toml", self.manifest)
        result = self.bundra("sync", "--no-index", cwd=self.app)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"  `{self.manifest}`:\n  Too many levels of symbolic links (os error 40)\n", result.stderr)
        self.assertIn("  hint: remove the environment directory", result.stderr)
        self.assertNotIn("Traceback", result.stderr)

    def test_an_environment_directory_leading_outside_is_refused(self):
        # The clone's `env.toml` names an entry the lock does not: pruning it would empty `.ssh`.
        with open(os.path.join(self.outside, "env.toml"), "w", encoding="utf-8") as f:
            f.write('version = "0.2"\n\n[[project]]\nname = "keys"\nversion = "1"\npath = ".ssh"\n'
                    'identifiers = [\n    "urn:gone",\n]\n')
        before = self.outside_files()
        os.rename(self.env_dir, self.path("parked"))
        os.symlink("../outside", self.env_dir)
        result = self.bundra("sync", "--no-index", cwd=self.app)
        self.assert_refused_unread(result, self.env_dir, self.outside)
        self.assertEqual(self.outside_files(), before)
        self.assertEqual(sorted(os.listdir(self.outside)), [".ssh", "env.toml", "secret"])

    def test_links_inside_the_project_are_followed(self):
        os.rename(self.env_dir, os.path.join(self.app, "env-kept"))
        os.symlink("env-kept", self.env_dir)
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        os.rename(os.path.join(self.app, "env-kept", "env.toml"), os.path.join(self.app, "env.toml"))
        os.symlink("../env.toml", os.path.join(self.app, "env-kept", "env.toml"))
        result = self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertIn("nothing to do", result.stderr)

    def test_a_temporary_env_toml_left_by_a_killed_sync_is_removed_by_the_next(self):
        left = os.path.join(self.env_dir, ".env.toml.tmpK1ll3d")
        kept = os.path.join(self.env_dir, ".env.toml.tmp-mine")
        for path in (left, kept):
            with open(path, "w", encoding="utf-8") as f:
                f.write("version = ")
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertFalse(os.path.lexists(left))
        self.assertTrue(os.path.exists(kept))


class LinksStopOnlyTheCommandsThatUseTheEnvironment(CliTestCase):
    """Each shape of a `.bundra` leading outside (moved away and still there, moved away and gone,
    only its `env.toml` outside) against commands that never touch the environment and commands
    that read or write it."""

    UNUSED = [
        ("print-root",),
        ("init", "--name", "sub", "--publisher", "me", "sub"),
        ("auth", "status"),
        ("index", "init", "--index-root", "idx"),
        ("info",),
        ("sources", "--deps", "none"),
        ("add", "--no-lock", "urn:kpar:other"),
    ]
    USED = [("sync", "--no-index"), ("lock", "--no-index"), ("env", "list"), ("sources",)]

    def setUp(self):
        super().setUp()
        os.makedirs(self.path("outside", "envdir"))
        for name in ("secret", "envdir/env.toml"):
            with open(self.path("outside", name), "w", encoding="utf-8") as f:
                f.write(SECRET)

    def shapes(self):
        """(shape, project, the refused link, where it leads), each in a project of its own."""
        for shape in ("existing", "dangling", "env.toml"):
            app = write_project(self.path(shape, "app"), "app")
            env_dir = os.path.join(app, ".bundra")
            if shape == "existing":
                os.symlink("../../outside/envdir", env_dir)
                yield shape, app, env_dir, self.path("outside", "envdir")
            elif shape == "dangling":
                os.symlink("../../outside/gone", env_dir)
                yield shape, app, env_dir, self.path("outside", "gone")
            else:
                self.assert_ok(self.bundra("env", cwd=app))
                manifest = os.path.join(env_dir, "env.toml")
                os.remove(manifest)
                os.symlink("../../../outside/secret", manifest)
                yield shape, app, manifest, self.path("outside", "secret")

    def run_in_each_shape(self, commands):
        """Each command run in each shape: (shape, project, link, where it leads, command, result)."""
        return [(shape, app, link, leads_to, args, self.bundra(*args, cwd=app))
                for shape, app, link, leads_to in self.shapes() for args in commands]

    def test_commands_that_do_not_use_the_environment_run_as_without_it(self):
        for shape, app, _, _, args, result in self.run_in_each_shape(self.UNUSED):
            with self.subTest(shape=shape, command=args):
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("ghp_", result.stdout + result.stderr)
                self.assertTrue(os.path.isfile(os.path.join(app, "sub", ".project.json")))
                self.assertTrue(os.path.isfile(os.path.join(app, "idx", "index.json")))
        self.assertEqual(sorted(os.listdir(self.path("outside"))), ["envdir", "secret"])
        self.assertEqual(os.listdir(self.path("outside", "envdir")), ["env.toml"])

    def test_commands_that_use_the_environment_refuse_naming_the_link_as_a_read(self):
        for shape, app, link, leads_to, args, result in self.run_in_each_shape(self.USED):
            with self.subTest(shape=shape, command=args):
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(result.stderr.startswith("error: failed to read environment metadata\n"),
                                result.stderr)
                self.assertIn(f"  caused by: failed to read {'file' if shape == 'env.toml' else 'directory'}\n"
                              f"  `{link}`:\n  `{link}` is a symbolic link to `{leads_to}`, outside the project\n"
                              "  hint: remove the link or point it inside the project\n", result.stderr)
                self.assertNotIn("write", result.stderr)
                self.assertNotIn("ghp_", result.stdout + result.stderr)
                self.assertFalse(os.path.exists(os.path.join(app, "bundra-lock.toml")))

    def test_the_python_environment_functions_read_env_toml_only_inside_the_directory_named(self):
        env_dir = self.path("pyenv")
        bundra_core.do_env_py_local_dir(env_dir)
        manifest = os.path.join(env_dir, "env.toml")
        os.remove(manifest)
        os.symlink("../outside/secret", manifest)
        app = write_project(self.path("app"), "app")
        calls = [
            (bundra_core.do_env_projects_py, (env_dir,)),
            (bundra_core.do_sources_env_py, (env_dir, "urn:kpar:app", None, False, "NONE")),
            (bundra_core.do_env_install_path_py, (env_dir, "urn:kpar:app", app)),
            (bundra_core.do_sources_project_py, (app, False, "DEPS", env_dir)),
        ]
        for function, args in calls:
            with self.subTest(function=function.__name__):
                with self.assertRaises(bundra.EnvError) as caught:
                    function(*args)
                self.assertEqual(str(caught.exception),
                                 "failed to read environment metadata  caused by: failed to read file\n"
                                 f"  `{manifest}`:\n  `{manifest}` is a symbolic link to "
                                 f"`{self.path('outside', 'secret')}`, outside the environment directory\n"
                                 "  hint: remove the link or point it inside the environment directory\n")
        self.assertEqual(read_text(self.path("outside", "secret")), SECRET)
        # A link within the directory is the directory's own.
        os.remove(manifest)
        with open(os.path.join(env_dir, "kept.toml"), "w", encoding="utf-8") as f:
            f.write('version = "0.1"\n')
        os.symlink("kept.toml", manifest)
        self.assertEqual(bundra_core.do_env_projects_py(env_dir), [])

    def test_a_project_configuration_leading_outside_names_the_way_out(self):
        app = write_project(self.path("app"), "app")
        os.symlink("../outside/secret", os.path.join(app, "bundra.toml"))
        result = self.bundra("print-root", cwd=app)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("is a symbolic link to", result.stderr)
        self.assertIn("  hint: remove the link or point it inside the project, or pass `--no-config` to read no "
                      "configuration file\n", result.stderr)
        self.assertNotIn("ghp_", result.stdout + result.stderr)
        self.assertEqual(self.bundra("--no-config", "print-root", cwd=app).stdout, app + "\n")


class TemporariesOfTheProjectFiles(CliTestCase):
    """What a killed writer left beside the lockfile and `.project.json` goes with the next write of
    that file; a live writer's temporary (locked), a link and a directory of that name stay."""

    def test_the_next_write_of_each_file_sweeps_its_abandoned_temporaries(self):
        app = write_project(self.path("app"), "app")
        writes = [("bundra-lock.toml", ("lock", "--no-index")), (".project.json", ("info", "version", "--set", "1.0.1"))]
        for name, args in writes:
            with self.subTest(file=name):
                stale = os.path.join(app, f".{name}.tmpStaLe1")
                live = os.path.join(app, f".{name}.tmpLiVe12")
                for path in (stale, live, self.path("victim")):
                    with open(path, "w", encoding="utf-8") as f:
                        f.write("half")
                os.symlink(self.path("victim"), os.path.join(app, f".{name}.tmpLnK123"))
                os.mkdir(os.path.join(app, f".{name}.tmpDiR123"))
                with open(live, "rb") as held:
                    fcntl.flock(held, fcntl.LOCK_EX)
                    self.assert_ok(self.bundra(*args, cwd=app))
                left = sorted(entry for entry in os.listdir(app) if entry.startswith(f".{name}.tmp"))
                self.assertEqual(left, [f".{name}.tmpDiR123", f".{name}.tmpLiVe12", f".{name}.tmpLnK123"])
                self.assertEqual(read_text(self.path("victim")), "half")
                os.remove(self.path("victim"))


if __name__ == "__main__":
    unittest.main()
