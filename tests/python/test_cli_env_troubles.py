"""A project's `.bundra` or `env.toml` in a shape no sync leaves (a malformed manifest, a file or
a pipe in place of the directory, a link that loops or leads nowhere inside the project) stops only
the commands that use the environment, naming what is there and how out; the others run as if
there were no environment. Nothing there is changed, and a pipe is never opened."""

import os
import stat
import unittest

from cli_fixtures import CliTestCase, write_project


def malformed_manifest(env_dir):
    os.mkdir(env_dir)
    with open(os.path.join(env_dir, "env.toml"), "w", encoding="utf-8") as f:
        f.write("version = \n")


def regular_file(env_dir):
    with open(env_dir, "w", encoding="utf-8") as f:
        f.write("not an environment\n")


def manifest_leading_nowhere(env_dir):
    os.mkdir(env_dir)
    os.symlink("gone.toml", os.path.join(env_dir, "env.toml"))


def shape_of(path):
    """What stands at `path`, as far as a command could have changed it."""
    if os.path.islink(path):
        return ("link", os.readlink(path))
    mode = os.lstat(path).st_mode
    if stat.S_ISDIR(mode):
        return ("dir", sorted((name, shape_of(os.path.join(path, name))) for name in os.listdir(path)))
    if stat.S_ISREG(mode):
        with open(path, encoding="utf-8") as f:
            return ("file", f.read())
    return ("other", stat.S_IFMT(mode))


class EnvironmentTroubles(CliTestCase):
    UNUSED = [("print-root",), ("info", "name"), ("auth", "status")]
    USED = [("sync", "--no-index"), ("env", "list")]

    def shapes(self):
        """(shape, how it is made, the refusal's lines from its cause on, given the project)."""
        def directory(what, hint):
            return lambda app: ("failed to read directory\n"
                                f"  `{app}/.bundra`:\n  `{app}/.bundra` {what}\n  hint: {hint}\n")

        not_a_directory = "move it away or remove it; the next `bundra sync` makes the environment anew"
        return [
            ("malformed env.toml", malformed_manifest,
             lambda app: (f"failed to parse environment metadata loaded from `{app}/.bundra/env.toml`\n")),
            ("regular file", regular_file, directory("is a regular file, not a directory", not_a_directory)),
            ("fifo", os.mkfifo, directory("is a named pipe, not a directory", not_a_directory)),
            ("link to itself", lambda env_dir: os.symlink(".bundra", env_dir),
             lambda app: directory(f"is a symbolic link to `{app}/.bundra`, a loop of links that ends nowhere",
                                   "remove the link or point it at a directory inside the project")(app)),
            ("link dangling inside", lambda env_dir: os.symlink("gone", env_dir),
             lambda app: directory(f"is a symbolic link to `{app}/gone`, which does not exist",
                                   "remove the link or make the directory it leads to")(app)),
            ("env.toml dangling inside", manifest_leading_nowhere,
             lambda app: ("failed to read file\n"
                          f"  `{app}/.bundra/env.toml`:\n  `{app}/.bundra/env.toml` is a symbolic link to "
                          f"`{app}/.bundra/gone.toml`, which does not exist\n"
                          f"  hint: remove the environment directory `{app}/.bundra`; the next `bundra sync` "
                          "makes it anew\n")),
        ]

    def project_with(self, shape, make):
        app = write_project(self.path(shape.replace(" ", "-"), "app"), "app")
        make(os.path.join(app, ".bundra"))
        return app

    def troubled_projects(self):
        """Each shape in a project of its own: (shape, project, the refusal's cause); what stands
        at `.bundra` is checked unchanged, and no lockfile written, once the caller is done."""
        for shape, make, cause in self.shapes():
            app = self.project_with(shape, make)
            before = shape_of(os.path.join(app, ".bundra"))
            yield shape, app, cause
            self.assertEqual(shape_of(os.path.join(app, ".bundra")), before, shape)
            self.assertFalse(os.path.exists(os.path.join(app, "bundra-lock.toml")), shape)

    def test_commands_that_do_not_use_the_environment_run_as_without_it(self):
        plain = write_project(self.path("plain", "app"), "app")
        expected = {args: self.assert_ok(self.bundra(*args, cwd=plain)).stdout.replace(plain, "APP")
                    for args in self.UNUSED}
        for shape, app, _ in self.troubled_projects():
            for args in self.UNUSED:
                with self.subTest(shape=shape, command=args):
                    result = self.bundra(*args, cwd=app)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout.replace(app, "APP"), expected[args])
                    self.assertNotIn(".bundra", result.stderr)

    def test_commands_that_use_the_environment_refuse_naming_it_and_the_way_out(self):
        for shape, app, cause in self.troubled_projects():
            for args in self.USED:
                with self.subTest(shape=shape, command=args):
                    result = self.bundra(*args, cwd=app)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(cause(app), result.stderr)
                    self.assertIn("  hint: ", result.stderr)
                    self.assertNotIn("os error 17", result.stderr)
                    self.assertNotIn("Traceback", result.stderr)

    def test_a_malformed_manifest_names_its_cause_then_how_out(self):
        app = self.project_with("malformed", malformed_manifest)
        result = self.bundra("env", "list", cwd=app)
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.split("\n")
        self.assertEqual(lines[0], f"error: failed to parse environment metadata loaded from `{app}/.bundra/env.toml`")
        self.assertTrue(lines[1].startswith("  caused by: "), result.stderr)
        hint = lines.index(f"  hint: correct the file, or remove the environment directory `{app}/.bundra`; "
                           "the next `bundra sync` makes it anew")
        self.assertGreater(hint, 1)


if __name__ == "__main__":
    unittest.main()
