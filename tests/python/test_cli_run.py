"""The command-line run through `_run_cli`: argument handling, exit codes, the error print, the
refusals made before a command body runs, and a host process left as it was."""

import json
import os
import unittest

import _bundra_core

from cli_fixtures import CliTestCase, read_text, write_project

NOTE = "\nnote: pass `-v`/`--verbose` to output additional logs\n"
NOT_IN_PROJECT = ("not inside a project - neither current nor any of the parent directories contain a SysML v2 "
                  "or KerML project")


class RunCliArgumentsTest(unittest.TestCase):
    def test_a_string_is_not_an_argument_vector(self):
        with self.assertRaises(TypeError) as caught:
            _bundra_core._run_cli("bundra")
        self.assertEqual(str(caught.exception), "Can't extract `str` to `Vec`")
        self.assertIn("while processing 'args'", getattr(caught.exception, "__notes__", []))

    def test_binding_errors(self):
        cases = [
            ((), {}, "_run_cli() missing 1 required positional argument: 'args'"),
            ((["bundra"], ["x"]), {}, "_run_cli() takes 1 positional arguments but 2 were given"),
            ((), {"argv": []}, "_run_cli() got an unexpected keyword argument 'argv'"),
        ]
        for args, kwargs, message in cases:
            with self.subTest(message=message), self.assertRaises(TypeError) as caught:
                _bundra_core._run_cli(*args, **kwargs)
            self.assertEqual(str(caught.exception), message)
        with self.assertRaises(TypeError) as caught:
            _bundra_core._render_long_help("bundra")
        self.assertEqual(str(caught.exception), "_render_long_help() missing 1 required positional argument: 'args'")

    def test_both_functions_are_exported(self):
        self.assertIn("_run_cli", _bundra_core.__all__)
        self.assertIn("_render_long_help", _bundra_core.__all__)


class RunCliExitCodesTest(CliTestCase):
    def test_parse_failures_exit_2_and_displays_exit_0(self):
        bogus = self.bundra("--bogus")
        self.assertEqual(bogus.returncode, 2)
        self.assertIn("error: unexpected argument '--bogus' found", bogus.stderr)
        self.assertEqual(bogus.stdout, "")
        unknown = self.bundra("no-such-command")
        self.assertEqual(unknown.returncode, 2)
        self.assertIn("no-such-command", unknown.stderr)
        shown = self.assertEqual
        help_run = self.bundra("env", "--help")
        shown(help_run.returncode, 0)
        self.assertIn("Usage: bundra env", help_run.stdout)
        version = self.bundra("--version")
        shown((version.returncode, version.stdout), (0, "bundra 0.2.1\n"))

    def test_new_is_refused_with_the_note_unless_verbose(self):
        refused = self.bundra("new")
        self.assertEqual(refused.returncode, 1)
        self.assertTrue(refused.stderr.endswith("error: use `init` instead of `new`\n" + NOTE), refused.stderr)
        self.assertNotIn("\x1b[", refused.stderr)
        verbose = self.bundra("-v", "new")
        self.assertEqual(verbose.returncode, 1)
        self.assertIn("error: use `init` instead of `new`\n", verbose.stderr)
        self.assertNotIn("note: pass", verbose.stderr)
        self.assertIn("bundra v0.2.1", verbose.stderr)

    def test_refusals_outside_any_project(self):
        cases = [
            (("lock",), NOT_IN_PROJECT),
            (("build",), "unable to find interchange project in current directory"),
            (("info",), "run outside of an active project, did you mean to use `--path` or `--iri`?"),
            (("print-root",), "not inside a project"),
            (("include", "a.sysml"), "unable to find interchange project in current directory"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.bundra(*args)
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stderr.endswith(f"error: {message}\n" + NOTE), result.stderr)
        self.assertFalse(os.path.exists(self.path("bundra-lock.toml")))
        self.assertFalse(os.path.exists(self.path("output")))

    def test_lock_from_a_subdirectory_names_the_missing_project_when_none_is_above(self):
        os.makedirs(self.path("deep", "er"))
        result = self.bundra("lock", "--no-index", cwd=self.path("deep", "er"))
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.endswith(f"error: {NOT_IN_PROJECT}\n" + NOTE), result.stderr)

    def test_print_root_prints_the_canonical_project_root(self):
        write_project(self.path("proj"), "proj")
        os.makedirs(self.path("proj", "src"))
        result = self.assert_ok(self.bundra("print-root", cwd=self.path("proj", "src")))
        self.assertEqual(result.stdout, self.path("proj") + "\n")

    def test_print_root_passes_over_a_marker_that_leads_to_no_regular_file(self):
        """A `.project.json` in `inner` that is a link to a directory or a device is no marker: the
        root is `outer`, as with a real directory of that name; a loop of links fails the walk."""
        outer = write_project(self.path("outer"), "outer")
        inner = os.path.join(outer, "inner")
        os.makedirs(os.path.join(outer, "a-dir"))
        for name, target in (("a directory", os.path.join(outer, "a-dir")), ("the null device", os.devnull),
                             ("a loop", os.path.join(inner, ".project.json"))):
            with self.subTest(link_to=name):
                os.makedirs(inner, exist_ok=True)
                os.symlink(target, os.path.join(inner, ".project.json"))
                result = self.bundra("print-root", cwd=inner)
                if name == "a loop":
                    self.assertEqual(result.returncode, 1)
                    self.assertIn("error: failed to get metadata to determine if\n"
                                  f"  `{inner}/.project.json` is a regular file:\n"
                                  "  Too many levels of symbolic links (os error 40)", result.stderr)
                else:
                    self.assertEqual(self.assert_ok(result).stdout, outer + "\n")
                os.remove(os.path.join(inner, ".project.json"))


class SourceFilesTest(CliTestCase):
    def test_include_and_exclude_take_paths_relative_to_the_current_directory(self):
        project = write_project(self.path("proj"), "proj")
        os.makedirs(os.path.join(project, "src"))
        with open(os.path.join(project, "src", "extra.sysml"), "w", encoding="utf-8") as f:
            f.write("package Extra;\n")
        self.assert_ok(self.bundra("include", "--compute-checksum", "extra.sysml", cwd=os.path.join(project, "src")))
        meta = json.loads(read_text(os.path.join(project, ".meta.json")))
        self.assertEqual(meta["index"].get("Extra"), "src/extra.sysml")
        self.assertEqual(meta["checksum"]["src/extra.sysml"]["algorithm"], "SHA256")

        self.assert_ok(self.bundra("exclude", os.path.join(project, "src", "extra.sysml"), cwd=project))
        meta = json.loads(read_text(os.path.join(project, ".meta.json")))
        self.assertNotIn("src/extra.sysml", meta["checksum"])
        self.assertNotIn("Extra", meta["index"])

    def test_include_checks_every_path_before_reading_the_project(self):
        project = write_project(self.path("proj"), "proj")
        with open(os.path.join(project, "a.sysml"), "w", encoding="utf-8") as f:
            f.write("package A;\n")
        with open(self.path("outside.sysml"), "w", encoding="utf-8") as f:
            f.write("package O;\n")
        meta_before = read_text(os.path.join(project, ".meta.json"))
        cases = [
            (("a.sysml", "missing.sysml"), "`missing.sysml` does not exist or is not a file"),
            (("a.sysml", "."), "`.` does not exist or is not a file"),
            (("a.sysml", "../outside.sysml"), "path `../outside.sysml`\n  is outside the project directory"),
        ]
        for paths, message in cases:
            with self.subTest(paths=paths):
                result = self.bundra("include", *paths, cwd=project)
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stderr.endswith(f"error: {message}\n" + NOTE), result.stderr)
                self.assertNotIn("Including", result.stderr)
                self.assertEqual(read_text(os.path.join(project, ".meta.json")), meta_before)

    def test_include_stores_the_normal_form_that_build_accepts(self):
        project = write_project(self.path("proj"), "proj")
        os.makedirs(os.path.join(project, "sub"))
        with open(os.path.join(project, "q.sysml"), "w", encoding="utf-8") as f:
            f.write("package Q;\n")
        self.assert_ok(self.bundra("include", "sub/../q.sysml", cwd=project))
        meta = json.loads(read_text(os.path.join(project, ".meta.json")))
        self.assertEqual(meta["index"]["Q"], "q.sysml")
        self.assertEqual(list(meta["checksum"]), ["proj.sysml", "q.sysml"])
        self.assert_ok(self.bundra("build", cwd=project))


class CurrentDirectoryTest(CliTestCase):
    def test_a_directory_name_that_is_not_utf8_is_refused_before_anything_is_created(self):
        directory = os.path.join(os.fsencode(self.root), b"bad\xff")
        os.makedirs(directory)
        result = self.bundra("env", cwd=directory)
        self.assertEqual(result.returncode, 1)
        self.assertIn("error: failed to get path to current directory:\n  path contains invalid UTF-8 characters: ",
                      result.stderr)
        self.assertEqual(os.listdir(directory), [])


class EnvCreationTest(CliTestCase):
    ENV_TOML = ("# This file is automatically generated by Bundra and is not intended to be edited manually.\n"
                "\nversion = \"0.1\"\n")

    def test_env_creates_the_environment_in_the_project_root_once(self):
        project = write_project(self.path("proj"), "proj")
        os.makedirs(self.path("proj", "src"))
        created = self.assert_ok(self.bundra("env", cwd=self.path("proj", "src")))
        self.assertIn("    Creating env", created.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(project, ".bundra"))), ["env.toml"])
        self.assertEqual(read_text(os.path.join(project, ".bundra", "env.toml")), self.ENV_TOML)

        again = self.bundra("env", cwd=project)
        self.assertEqual(again.returncode, 1)
        self.assertTrue(again.stderr.endswith(f"error: refusing to overwrite `{project}/.bundra`\n" + NOTE), again.stderr)
        self.assertEqual(read_text(os.path.join(project, ".bundra", "env.toml")), self.ENV_TOML)

    def test_env_outside_a_project_uses_the_current_directory(self):
        self.assert_ok(self.bundra("env"))
        self.assertEqual(read_text(self.path(".bundra", "env.toml")), self.ENV_TOML)
        listed = self.assert_ok(self.bundra("env", "list"))
        self.assertEqual(listed.stdout, "")

    def test_env_uninstall_without_environment_warns_and_succeeds(self):
        result = self.assert_ok(self.bundra("env", "uninstall", "urn:kpar:lib"))
        self.assertIn("no environment to uninstall from", result.stderr)
        self.assertFalse(os.path.exists(self.path(".bundra")))

    def test_env_list_without_environment_fails(self):
        result = self.bundra("env", "list")
        self.assertEqual(result.returncode, 1)
        self.assertIn("unable to identify environment to list", result.stderr)

    def test_broken_env_toml_fails_the_run_before_the_command(self):
        os.makedirs(self.path(".bundra"))
        with open(self.path(".bundra", "env.toml"), "w", encoding="utf-8") as f:
            f.write("version = [")
        result = self.bundra("new")
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"error: failed to parse environment metadata loaded from `{self.path('.bundra', 'env.toml')}`",
                      result.stderr)
        self.assertNotIn("use `init` instead of `new`", result.stderr)


# A host process that runs commands: what it can see of its own process before and after them.
HOST_PROBE = r"""
import ctypes, json, sys
import _bundra_core
libc = ctypes.CDLL(None)
libc.sbrk.restype, libc.sbrk.argtypes = ctypes.c_void_p, [ctypes.c_ssize_t]
libc.malloc.restype, libc.malloc.argtypes = ctypes.c_void_p, [ctypes.c_size_t]
libc.free.argtypes = [ctypes.c_void_p]
environ = ctypes.POINTER(ctypes.c_char_p).in_dll(libc, "environ")

def process_state():
    names = []
    while environ[len(names)]:
        names.append(environ[len(names)].decode(errors="replace"))
    signals = [line.strip() for line in open("/proc/self/status") if line.startswith(("SigBlk", "SigIgn", "SigCgt"))]
    return {"environment": sorted(names), "signals": signals}

def first_heap_growth(block, most_blocks=200):
    # How far the main heap's end moves the first time requests of `block` bytes outgrow it.
    start, held = libc.sbrk(0), []
    while libc.sbrk(0) == start and len(held) < most_blocks:
        held.append(libc.malloc(block))
    grown = libc.sbrk(0) - start
    for address in held:
        libc.free(address)
    return grown

def heap_end_moves_for(size):
    start = libc.sbrk(0)
    address = libc.malloc(size)
    moved = libc.sbrk(0) != start
    libc.free(address)
    return moved

before = process_state()
codes = [_bundra_core._run_cli(["bundra", *json.loads(args)]) for args in sys.argv[1:]]
print(json.dumps({"codes": codes, "before": before, "after": process_state(),
                  "growth": first_heap_growth(64 << 10), "large_block_on_heap": heap_end_moves_for(64 << 20)}))
"""


class HostProcessTest(CliTestCase):
    # The host asks its allocator to pad each growth of the heap by this much.
    TOP_PAD = 4 << 20

    def test_commands_leave_the_hosts_allocator_signals_and_environment_as_they_were(self):
        app = write_project(self.path("app"), "app", version="0.1.0")
        self.env["MALLOC_TOP_PAD_"] = str(self.TOP_PAD)
        commands = [["--version"], ["sync", "--no-index"], ["sync", "--no-index"], ["lock", "--no-index"]]
        done = self.run_script(HOST_PROBE, *map(json.dumps, commands), cwd=app)
        self.assertEqual(done.returncode, 0, done.stderr)
        seen = json.loads(done.stdout.splitlines()[-1])
        self.assertEqual(seen["codes"], [0] * len(commands), done.stderr)
        self.assertEqual(seen["after"], seen["before"])
        # The heap still grows by the host's padding (and the request), not by a padding of ours,
        # and a block far past the mapping threshold is still mapped on its own.
        self.assertGreaterEqual(seen["growth"], self.TOP_PAD)
        self.assertLessEqual(seen["growth"], self.TOP_PAD + (128 << 10))
        self.assertFalse(seen["large_block_on_heap"])


class LongHelpTest(unittest.TestCase):
    def test_help_texts_and_their_fallbacks(self):
        env_help = _bundra_core._render_long_help("bundra", ["env"])
        self.assertIn("Usage: bundra env", env_help)
        top = _bundra_core._render_long_help("tool", [])
        self.assertIn("Usage: tool", top)
        self.assertNotIn("\x1b[", top)
        error = _bundra_core._render_long_help("bundra", ["no-such-command"])
        self.assertIn("no-such-command", error)
        path_prog = _bundra_core._render_long_help("/usr/local/bin/bundra", ["env", "install"])
        self.assertIn("Usage: bundra env install", path_prog)


if __name__ == "__main__":
    unittest.main()
