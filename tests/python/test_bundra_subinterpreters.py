"""Only the main interpreter is served. A subinterpreter, legacy (sharing the main interpreter's
lock, as an application server makes them) or isolated, is refused at import with ImportError,
whether the main interpreter imported the module before or not, and a function of ours carried into
one by hand refuses to run there. The main interpreter's calls go on as before, while a
subinterpreter lives and after it was destroyed, and their records reach the main interpreter's
handlers only."""

import json
import os
import subprocess
import sys
import unittest

from cli_fixtures import CliTestCase
from generated_index import write_app

REFUSED = "ImportError: module {} does not support loading in subinterpreters"
CALL_REFUSED = "RuntimeError: the native library serves only the main interpreter, not a subinterpreter"

# The subinterpreter modules of CPython 3.13 (`_interpreters`) and 3.12 (`_xxsubinterpreters`).
MAKER = """
def subinterpreter(kind):
    try:
        import _interpreters as interpreters
        made = interpreters.create(interpreters.new_config(kind))
    except ImportError:
        import _xxsubinterpreters as interpreters
        made = interpreters.create(isolated=kind == "isolated")
    return (lambda code: interpreters.run_string(made, code)), (lambda: interpreters.destroy(made))
"""

# argv: kind of subinterpreter, the row's steps (JSON), index URL. Each step prints one JSON line:
# [who, step, outcome]. Run in the app's directory.
CHILD = MAKER + """
import json, sys
kind, steps, url = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3]
resolution = {"use_config": False, "default_index": [url]}

def report(who, step, outcome):
    print(json.dumps([who, step, outcome]), flush=True)

def main_lock():
    import io, logging
    import _bundra_core
    records = io.StringIO()
    handler = logging.StreamHandler(records)
    handler.setFormatter(logging.Formatter("%(levelname)s %(name)s"))
    logging.getLogger().addHandler(handler)
    logging.getLogger().setLevel(logging.DEBUG)
    try:
        _bundra_core.do_lock_py(".", resolution, None, [], True)
        outcome = "records" if " bundra_core." in records.getvalue() else "no records"
    except BaseException as error:
        outcome = f"{type(error).__name__}: {error}"
    logging.getLogger().removeHandler(handler)
    return outcome

# Run inside the subinterpreter: its own logging, to a file the main interpreter's records must
# never reach, then the imports.
IMPORTS = '''
import json, logging, sys
sys.path[:] = %r
logging.basicConfig(level=logging.DEBUG, filename="subinterpreter.log")
for name in ("_bundra_core", "quarve._quarve_ext", "bundra"):
    try:
        __import__(name)
        outcome = "imported"
    except BaseException as error:
        outcome = f"{type(error).__name__}: {error}"
    print(json.dumps(["sub", "import " + name, outcome]), flush=True)
''' % (sys.path,)

# Main's functions carried across by address, as no supported way carries them.
def carried_calls():
    import _bundra_core, quarve._quarve_ext as ext
    calls = {"do_env_projects_py": (id(_bundra_core.do_env_projects_py), "('.',)"),
             "check_file_name_length": (id(ext.check_file_name_length), "(16,)")}
    lines = ["import ctypes, json"]
    for name, (address, args) in calls.items():
        lines += ["try:",
                  f"    ctypes.cast({address}, ctypes.py_object).value{args}",
                  "    outcome = 'ran'",
                  "except BaseException as error:",
                  "    outcome = f'{type(error).__name__}: {error}'",
                  f"print(json.dumps(['sub', 'call {name}', outcome]), flush=True)"]
    return "\\n".join(lines)

run = destroy = None
for step in steps:
    if step == "main imports":
        import _bundra_core, quarve._quarve_ext, bundra
        report("main", step, "imported")
    elif step == "main locks":
        report("main", "lock", main_lock())
    elif step == "main locks on a thread while the subinterpreter imports":
        import threading
        outcome = []
        locking = threading.Thread(target=lambda: outcome.append(main_lock()))
        locking.start()
        run(IMPORTS)
        locking.join()
        report("main", "lock", outcome[0])
    elif step == "subinterpreter made":
        run, destroy = subinterpreter(kind)
    elif step == "subinterpreter imports":
        run(IMPORTS)
    elif step == "subinterpreter calls main's functions":
        run(carried_calls())
    elif step == "subinterpreter destroyed":
        destroy()
"""


def refused_imports():
    return [["sub", "import " + name, REFUSED.format(module)]
            for name, module in (("_bundra_core", "_bundra_core"), ("quarve._quarve_ext", "quarve._quarve_ext"),
                                 ("bundra", "_bundra_core"))]


def subinterpreters_available():
    done = subprocess.run([sys.executable, "-c", MAKER + "subinterpreter('legacy')[1]()"], capture_output=True)
    return done.returncode == 0


@unittest.skipUnless(subinterpreters_available(), "this Python makes no subinterpreter from Python code")
class SubinterpretersRefused(CliTestCase):
    def setUp(self):
        super().setUp()
        self.index = self.serve_generated_index(3)

    def run_row(self, name, kind, steps):
        app = write_app(self.path(kind, name))
        done = subprocess.run([sys.executable, "-c", CHILD, kind, json.dumps(steps), self.index.url], cwd=app,
                              env=self.env, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(app, "subinterpreter.log"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "", "the main interpreter's records reached a subinterpreter's handler")
        return [json.loads(line) for line in done.stdout.splitlines()]

    def test_every_import_order_is_refused_and_main_goes_on(self):
        made, imports, destroyed = "subinterpreter made", "subinterpreter imports", "subinterpreter destroyed"
        main_imported, main_locked = ["main", "main imports", "imported"], ["main", "lock", "records"]
        rows = [
            ("main imported first", ["main imports", "main locks", made, imports, destroyed, "main locks"],
             [main_imported, main_locked, *refused_imports(), main_locked]),
            ("the subinterpreter first", [made, imports, destroyed, "main imports", "main locks"],
             [*refused_imports(), main_imported, main_locked]),
            ("main locks while it lives", [made, imports, "main locks", destroyed, "main locks"],
             [*refused_imports(), main_locked, main_locked]),
            ("main calls first, the subinterpreter lives on", ["main locks", made, imports, "main locks"],
             [main_locked, *refused_imports(), main_locked]),
            ("main locks on another thread meanwhile",
             ["main imports", made, "main locks on a thread while the subinterpreter imports", destroyed,
              "main locks"],
             [main_imported, *refused_imports(), main_locked, main_locked]),
        ]
        for kind in ("legacy", "isolated"):
            for name, steps, expected in rows:
                with self.subTest(kind=kind, order=name):
                    self.assertEqual(self.run_row(name.replace(" ", "-"), kind, steps), expected)

    def test_a_function_carried_into_a_subinterpreter_refuses_to_run(self):
        steps = ["main imports", "main locks", "subinterpreter made", "subinterpreter imports",
                 "subinterpreter calls main's functions", "subinterpreter destroyed", "main locks"]
        self.assertEqual(self.run_row("carried", "legacy", steps), [
            ["main", "main imports", "imported"], ["main", "lock", "records"], *refused_imports(),
            ["sub", "call do_env_projects_py", CALL_REFUSED], ["sub", "call check_file_name_length", CALL_REFUSED],
            ["main", "lock", "records"],
        ])


if __name__ == "__main__":
    unittest.main()
