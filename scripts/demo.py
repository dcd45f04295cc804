#!/usr/bin/env python3
"""The demo driver: the package manager's main job and a tables export, end to end.

Runs in a fresh temporary directory with its own HOME and XDG directories: two projects (`lib`
and `app`), a local index of `lib` served on loopback, `app` locked and synced from it, the same
lock through the Python functions, and three views of a small model exported to CSV. Prints each
command as it runs when pasted into a shell in the directory shown before it (the command line is
the checkout's `scripts/bundra`), with its output; stops at the first failing step naming it, and
ends with the paths it wrote. Needs no network beyond loopback.

Usage: demo.py [--python-dir DIR] [--clean]"""

import argparse
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

SCRIPTS_DIR = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(SCRIPTS_DIR)
BUNDRA_SCRIPT = os.path.join(SCRIPTS_DIR, "bundra")
RUN_CLI = "import sys, _bundra_core; sys.exit(_bundra_core._run_cli(['bundra', *sys.argv[1:]]))"
LIB_IRI = "pkg:bundra/acme/lib"
# A step that hangs (a stuck server, a lock wait) fails the demo instead of stalling it.
STEP_TIMEOUT_SECONDS = 120

LIB_FILES = {
    "units.sysml": "package Units {\n    attribute def Mass;\n    attribute def Length;\n}\n",
    "parts.sysml": ("package Parts {\n    import Units::*;\n    part def Wheel { attribute mass : Mass; }\n"
                    "    part def Frame { attribute length : Length; }\n}\n"),
}
APP_FILES = {
    "bike.sysml": ("package Bike {\n    import Parts::*;\n    part bike {\n        part front : Wheel;\n"
                   "        part rear : Wheel;\n        part frame : Frame;\n    }\n}\n"),
}


class StepFailed(Exception):
    def __init__(self, step, reason):
        super().__init__(f"step `{step}` failed: {reason}")


def command_line(python_dir):
    """The command line to run and how it is shown: the checkout's `scripts/bundra` when the modules
    are its build's, as a newcomer would run it; else those modules' `_run_cli` under this Python."""
    if os.path.realpath(python_dir) == os.path.realpath(os.path.join(ROOT, "build", "python")):
        return [BUNDRA_SCRIPT], shlex.quote(BUNDRA_SCRIPT)
    command = [sys.executable, "-c", RUN_CLI]
    return command, f"PYTHONPATH={shlex.quote(python_dir)} {shlex.join(command)}"


class Demo:
    def __init__(self, work, python_dir):
        self.work = work
        home = os.path.join(work, "home")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("BUNDRA_", "XDG_"))}
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "PYTHONPATH": os.pathsep.join([python_dir, os.path.join(ROOT, "standin")]),
            "PYTHONDONTWRITEBYTECODE": "1",
        })
        os.makedirs(home)
        self.written = []
        self.python_shown = f"PYTHONPATH={shlex.quote(self.env['PYTHONPATH'])} {shlex.quote(sys.executable)}"
        self.cli, self.cli_shown = command_line(python_dir)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def show_location(self, cwd):
        return "~demo/" + os.path.relpath(cwd, self.work) if cwd != self.work else "~demo"

    def run(self, step, argv, cwd, shown):
        print(f"\n[{self.show_location(cwd)}]$ {shown}", flush=True)
        try:
            done = subprocess.run(argv, cwd=cwd, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, timeout=STEP_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            raise StepFailed(step, f"no answer within {STEP_TIMEOUT_SECONDS} seconds") from None
        sys.stdout.write(done.stdout)
        sys.stdout.flush()
        if done.returncode != 0:
            raise StepFailed(step, f"exit code {done.returncode}")
        return done.stdout

    def bundra(self, step, *args, cwd, expect=None):
        """Runs one command; `expect` is a text its output must hold for the step to count as done."""
        output = self.run(step, [*self.cli, *args], cwd, " ".join([self.cli_shown, shlex.join(args)]))
        if expect is not None and expect not in output:
            raise StepFailed(step, f"its output does not mention {expect}")
        return output

    def python(self, step, code, cwd):
        shown = f"{self.python_shown} <<'PY'\n" + code.strip() + "\nPY"
        return self.run(step, [sys.executable, "-c", code], cwd, shown)

    def write_files(self, directory, files):
        for name, text in files.items():
            with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
                f.write(text)

    def record(self, label, path):
        self.written.append((label, path))


def make_projects(demo):
    for name, files in (("lib", LIB_FILES), ("app", APP_FILES)):
        directory = demo.path(name)
        os.makedirs(directory)
        version = ["--version", "1.0.0"] if name == "lib" else []
        demo.bundra(f"init {name}", "init", "--name", name, "--publisher", "acme", *version, cwd=directory)
        demo.write_files(directory, files)
        demo.bundra(f"include in {name}", "include", "--compute-checksum", *sorted(files), cwd=directory)
        demo.bundra(f"info of {name}", "info", cwd=directory)
        demo.record(f"project {name}", directory)


def make_index(demo):
    index = demo.path("index")
    os.makedirs(index)
    demo.bundra("index init", "index", "init", "--index-root", index, cwd=demo.work)
    demo.bundra("build lib", "build", cwd=demo.path("lib"))
    kpar = demo.path("lib", "output", "lib-1.0.0.kpar")
    demo.bundra("index add", "index", "add", "--kpar-path", kpar, cwd=index)
    demo.record("archive of lib", kpar)
    demo.record("index", index)
    return index


class LoopbackIndex:
    """The index directory served on 127.0.0.1 by a child process, stopped on every way out."""

    def __init__(self, directory):
        self.process = subprocess.Popen([sys.executable, os.path.join(SCRIPTS_DIR, "demo_index_server.py"), directory],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = self.process.stdout.readline().strip()
        if not port.isdigit():
            self.close()
            raise StepFailed("serve index", "the loopback server did not start")
        self.url = f"http://127.0.0.1:{port}/"
        print(f"\nServing the index at {self.url}", flush=True)

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


def use_index(demo, url):
    app = demo.path("app")
    demo.bundra("add lib", "add", LIB_IRI, "^1.0.0", "--default-index", url, cwd=app)
    demo.bundra("lock", "lock", "--default-index", url, cwd=app)
    demo.bundra("sync", "sync", "--default-index", url, cwd=app)
    demo.bundra("sources", "sources", cwd=app, expect="parts.sysml")
    demo.bundra("env list", "env", "list", cwd=app, expect=LIB_IRI)
    lockfile = os.path.join(app, "bundra-lock.toml")
    demo.run("show lockfile", ["cat", "bundra-lock.toml"], app, "cat bundra-lock.toml")
    demo.record("lockfile", lockfile)
    demo.record("environment", os.path.join(app, ".bundra"))


PYTHON_FUNCTIONS = """
import _bundra_core
resolution = {{"use_config": False, "default_index": [{url!r}]}}
text, projects = _bundra_core.do_lock_py(".", resolution, None, [], False)
print("do_lock_py locked", len(projects), "projects; lockfile of", len(text.splitlines()), "lines")
print(_bundra_core.do_versions_py({iri!r}, resolution, None))
"""


def use_python_functions(demo, url):
    demo.python("python functions", PYTHON_FUNCTIONS.format(url=url, iri=LIB_IRI), demo.path("app"))


TABLES = """
import pathlib, _quarve
from quarve._quarve_ext import TablesSession
files = [{model!r}, str(pathlib.Path(_quarve.__file__).parent / "QuarveViews.sysml")]
session = TablesSession()
for row in session.list_views(files):
    print(row)
session.export_table_csv_to_file(files, "Fleet/vehicles", "vehicles.csv")
session.export_table_csv_to_file(files, "Fleet/structure", "structure.csv", hierarchical=True)
session.export_matrix_csv(files, "Fleet/routes", "routes.csv")
"""


def export_tables(demo):
    out = demo.path("tables")
    os.makedirs(out)
    model = os.path.join(SCRIPTS_DIR, "demo-data", "fleet.sysml")
    demo.python("tables export", TABLES.format(model=model), out)
    for kind, name in (("table", "vehicles.csv"), ("hierarchical", "structure.csv"), ("matrix", "routes.csv")):
        if not os.path.isfile(os.path.join(out, name)):
            raise StepFailed("tables export", f"{name} was not written")
        demo.record(f"CSV ({kind})", os.path.join(out, name))
    demo.run("show CSV", ["cat", "vehicles.csv"], out, "cat vehicles.csv")


def run_demo(demo):
    make_projects(demo)
    index = make_index(demo)
    server = LoopbackIndex(index)
    try:
        use_index(demo, server.url)
        use_python_functions(demo, server.url)
    finally:
        server.close()
        print("\nStopped the loopback index server", flush=True)
    export_tables(demo)


def summarise(demo):
    print("\nDemo finished. It wrote:")
    for label, path in demo.written:
        print(f"  {label:18} {path}")


def stop_on_signal(signum, _frame):
    raise SystemExit(128 + signum)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--python-dir", default=os.path.join(ROOT, "build", "python"),
                        help="the built modules' directory (default: build/python)")
    parser.add_argument("--clean", action="store_true", help="remove the demo's directory when done")
    options = parser.parse_args()
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, stop_on_signal)
    work = os.path.realpath(tempfile.mkdtemp(prefix="quarve-demo-"))
    print(f"Demo directory (~demo): {work}")
    try:
        demo = Demo(work, options.python_dir)
        run_demo(demo)
        summarise(demo)
    except StepFailed as failure:
        print(f"\ndemo: {failure}", file=sys.stderr)
        return 1
    finally:
        if options.clean:
            shutil.rmtree(work, ignore_errors=True)
            print(f"Removed {work} (--clean)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
