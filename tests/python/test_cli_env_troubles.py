"""What stands at a project's `.bundra` or its `env.toml`, against every kind of command and the
Python functions that find the project's environment. An `env.toml` that does not parse or cannot
be read, and a `.bundra` that is a file, a pipe or a looping link, fail every command before it
starts, naming the path, with one hint line on how out. An `env.toml` that does not exist, also
behind a link dangling inside the project, is no environment: the commands that need none run, and
those that make one print `Creating env` and fail to write it (or refuse the directory that is
there), with one hint line. A link leading outside the project stops only the commands that use the environment.
Nothing at `.bundra` is changed, and a pipe is never waited on."""

import os
import shutil
import stat
import subprocess
import sys
import unittest

from cli_fixtures import RUN_CLI, CliTestCase, read_bytes, write_project

# The project's path in every expected text; ROOT the test's directory.
APP = "APP"

PY_CALL = r"""
import sys, _bundra_core, bundra  # bundra registers its exception classes
name, app = sys.argv[1], sys.argv[2]
no_index = {"use_config": False, "no_index": True}
try:
    if name == "do_lock_py":
        _bundra_core.do_lock_py(app, no_index, None, [], False)
    else:
        _bundra_core.do_sync_py(app, 'lock_version = "0.5"\n', no_index, None, [], False)
    print("returned", end="")
except Exception as error:
    print(f"{type(error).__name__}: {error}", end="")
"""

COMMANDS = {
    "info name": ("info", "name"),
    "env": ("env",),
    "env list": ("env", "list"),
    "lock": ("lock", "--no-index"),
    "sync": ("sync", "--no-index"),
    "env uninstall": ("env", "uninstall", "urn:kpar:lib"),
}
FUNCTIONS = ("do_lock_py", "do_sync_py")


def env_dir_with_manifest(text, mode=None):
    def make(env_dir):
        os.mkdir(env_dir)
        manifest = os.path.join(env_dir, "env.toml")
        with open(manifest, "w", encoding="utf-8") as f:
            f.write(text)
        if mode is not None:
            os.chmod(manifest, mode)
    return make


def env_dir_with(make_manifest):
    def make(env_dir):
        os.mkdir(env_dir)
        make_manifest(os.path.join(env_dir, "env.toml"))
    return make


def regular_file(path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("not an environment\n")


def one_line(chain):
    """An error's chain as the Python functions raise it: its lines joined by ": "."""
    return chain.replace("\n  caused by: ", ": ")


def fails_everywhere(chain, hint=None):
    """Every command fails before it starts with the error `chain` (its lines as printed) and the
    `hint` line under it (a file the user may not read has none); every function raises
    `ProjectError` with the chain."""
    cli = (1, f"error: {chain}\n" + (f"  hint: {hint}\n" if hint else "\n"), True)
    return dict({name: cli for name in COMMANDS}, **{name: "ProjectError: " + one_line(chain) for name in FUNCTIONS})


def read_failure(what, path, cause):
    return f"failed to read environment metadata\n  caused by: failed to {what}\n  `{path}`:\n  {cause}"


TOML_ERROR = ("TOML parse error at line 1, column 11\n  |\n1 | version = \n  |           ^\ninvalid string\n"
              "expected `\"`, `'`\n")
REMAKE = f"remove the environment directory `{APP}/.bundra`; the next `bundra sync` makes it anew"
MOVE_AWAY = "move it away or remove it; the next `bundra sync` makes the environment anew"
WRITE_ERROR = f"failed to create directory\n  `{APP}/.bundra`:\n  File exists (os error 17)"
REFUSED = f"error: refusing to overwrite `{APP}/.bundra`\n"


def no_environment(made_by_env, hint):
    """An `env.toml` that does not exist, behind a link leading nowhere: the commands that need no
    environment run as without one, those that make one fail with the text `made_by_env` and the
    `hint` line under it (`do_sync_py` raising the text as `EnvError`)."""
    told = made_by_env + f"  hint: {hint}\n"
    return {
        "info name": (0, None, False),
        "env": (1, told, False),
        "env list": (1, "error: unable to identify environment to list\n", False),
        "lock": (0, None, False),
        "sync": (1, told, False),
        "env uninstall": (0, "warning: no environment to uninstall from\n", False),
        "do_lock_py": "returned",
        "do_sync_py": "EnvError: " + one_line(made_by_env.removeprefix("    Creating env\n").removeprefix("error: ")),
    }


def outside_refusal():
    """A link leading outside the project: the commands that use the environment refuse it,
    naming where it leads; the others run as without it."""
    link = f"{APP}/.bundra"
    chain = (f"failed to read environment metadata\n  caused by: failed to read directory\n  `{link}`:\n  `{link}` is "
             "a symbolic link to `ROOT/outside`, outside the project\n  hint: remove the link or point it inside the "
             "project\n")
    outcomes = {name: (1, "error: " + chain, True) for name in COMMANDS}
    outcomes.update({name: "ProjectError: " + one_line(chain) for name in FUNCTIONS})
    outcomes["info name"] = (0, None, False)
    return outcomes


def shapes():
    """(shape, how it is made at `.bundra`, what each command and function does there)."""
    manifest = f"{APP}/.bundra/env.toml"
    return [
        ("malformed env.toml", env_dir_with_manifest("version = \n"),
         fails_everywhere(f"failed to parse environment metadata loaded from `{manifest}`\n  caused by: failed to parse "
                          f"env metadata file\n  caused by: {TOML_ERROR}", f"correct the file, or {REMAKE}")),
        ("unreadable env.toml", env_dir_with_manifest('version = "0.1"\n', mode=0),
         fails_everywhere(read_failure("open file", manifest, "Permission denied (os error 13)"))),
        ("fifo env.toml", env_dir_with(os.mkfifo),
         fails_everywhere(read_failure("read file", manifest, "not a regular file"), REMAKE)),
        (".bundra a regular file", regular_file,
         fails_everywhere(read_failure("open file", f"{APP}/.bundra", "Not a directory (os error 20)"), MOVE_AWAY)),
        (".bundra a fifo", os.mkfifo,
         fails_everywhere(read_failure("open file", f"{APP}/.bundra", "Not a directory (os error 20)"), MOVE_AWAY)),
        (".bundra a link loop", lambda env_dir: os.symlink(".bundra", env_dir),
         fails_everywhere(read_failure("open file", f"{APP}/.bundra", "Too many levels of symbolic links (os error 40)"),
                          "remove the link or point it at a directory inside the project")),
        # The directory cannot be made through the link: its error is told once, not again as the cause.
        (".bundra dangling inside", lambda env_dir: os.symlink("gone", env_dir),
         no_environment(f"    Creating env\nerror: environment write error: {WRITE_ERROR}\n",
                        "remove the link or make the directory it leads to")),
        ("env.toml dangling inside", env_dir_with(lambda path: os.symlink("gone.toml", path)),
         no_environment(REFUSED, REMAKE)),
        (".bundra leading outside", lambda env_dir: os.symlink("../../../outside", env_dir), outside_refusal()),
    ]


def shape_of(path):
    """What stands at `path`, as far as a command could have changed it."""
    if os.path.islink(path):
        return ("link", os.readlink(path))
    mode = os.lstat(path).st_mode
    if stat.S_ISDIR(mode):
        return ("dir", sorted((name, shape_of(os.path.join(path, name))) for name in os.listdir(path)))
    if stat.S_ISREG(mode):
        return ("file", stat.S_IMODE(mode), read_bytes(path) if mode & stat.S_IRUSR else None)
    return ("other", stat.S_IFMT(mode))


def without_permission_override():
    """The prefix that runs a child without root's power to read any file, so that a file without
    read permission cannot be read; None where that cannot be had."""
    if os.geteuid() != 0:
        return []
    if not shutil.which("setpriv"):
        return None
    return ["setpriv", "--bounding-set", "-dac_override,-dac_read_search"]


class EnvironmentTroubles(CliTestCase):
    def run_child(self, app, argv):
        """`argv` in a child in `app` (never waiting on a pipe past the timeout): its exit code and
        output, the project's path written `APP` and the test's directory `ROOT`."""
        result = subprocess.run(self.prefix + [sys.executable, "-c", *argv], cwd=app, env=self.env,
                                capture_output=True, text=True, timeout=60)
        tidy = lambda text: text.replace(app, APP).replace(self.root, "ROOT")
        return result.returncode, tidy(result.stdout), tidy(result.stderr)

    def assert_command(self, app, args, expected):
        """`expected`: the exit code, a text the errors hold (or None), and whether they start with
        it (the run failed before the command started)."""
        code, text, at_start = expected
        returncode, stdout, stderr = self.run_child(app, [RUN_CLI, "bundra", *args])
        self.assertEqual(returncode, code, stderr)
        self.assertNotIn("Traceback", stderr)
        if text is not None:
            self.assertIn(text, stderr)
            self.assertEqual(stderr.startswith(text), at_start, stderr)
        if code == 0 and args == COMMANDS["info name"]:
            self.assertEqual(stdout, "app\n")
        if args == COMMANDS["lock"]:
            self.assertEqual(os.path.exists(os.path.join(app, "bundra-lock.toml")), code == 0)

    def assert_function(self, app, name, expected):
        returncode, stdout, stderr = self.run_child(app, [PY_CALL, name, app])
        self.assertEqual(returncode, 0, stderr)
        self.assertEqual(stdout.rstrip("\n"), expected.rstrip("\n"))

    def test_each_shape_against_each_command_and_function(self):
        os.makedirs(self.path("outside"))
        with open(self.path("outside", "env.toml"), "w", encoding="utf-8") as f:
            f.write('version = "0.1"\n')
        prefix = without_permission_override()
        self.prefix = prefix or []
        for shape, make, outcomes in shapes():
            for name, expected in outcomes.items():
                with self.subTest(shape=shape, run=name):
                    if prefix is None and shape == "unreadable env.toml":
                        self.skipTest("root reads a file without read permission, and setpriv is missing")
                    app = write_project(self.path(shape.replace(" ", "-"), name.replace(" ", "-"), "app"), "app")
                    env_dir = os.path.join(app, ".bundra")
                    make(env_dir)
                    before = shape_of(env_dir)
                    if name in FUNCTIONS:
                        self.assert_function(app, name, expected)
                    else:
                        self.assert_command(app, COMMANDS[name], expected)
                    self.assertEqual(shape_of(env_dir), before)
                    self.assertFalse([entry for entry in os.listdir(app) if entry.startswith(".bundra.")])


if __name__ == "__main__":
    unittest.main()
