"""The interpreter's fork hooks (`os.register_at_fork`, which a fork waits in for the one-time
set-ups under way) are registered by the modules' execution step, one set per interpreter: in place
from the import on, before any call; the other module, a second import and the calls add none; an
interpreter finalized and started again in the process registers its own set."""

import json
import os
import subprocess
import sys
import unittest

PROGRAM = os.path.join(os.environ.get("QUARVE_BUILD_DIR", ""), "tests", "support", "restarted_interpreter",
                       "restarted_interpreter")
HOOKS = ["forget_the_parents_other_calls", "let_first_use_set_ups_go_on", "wait_for_first_use_set_ups"]

# Prints, as a line of JSON, the names of the hooks of each registration: those made by the first
# import, and all of them once both modules are imported, one again and a call was made.
REGISTRATIONS = """
import importlib, json, os, sys
registered = []
register_at_fork = os.register_at_fork
def recording(**hooks):
    registered.append(sorted(hook.__name__ for hook in hooks.values()))
    register_at_fork(**hooks)
os.register_at_fork = recording
import _bundra_core
at_import = list(registered)
import quarve._quarve_ext
del sys.modules["_bundra_core"]
importlib.import_module("_bundra_core")
try:
    _bundra_core.do_env_projects_py(os.path.join(os.getcwd(), "no-env"))
except Exception:
    pass
os.register_at_fork = register_at_fork
print(json.dumps({"at import": at_import, "in all": registered}), flush=True)
"""


def ours(registrations):
    # Other modules the imports load may register hooks of their own.
    return [names for names in registrations if set(names) & set(HOOKS)]


class ForkHooks(unittest.TestCase):
    def registrations(self, command):
        done = subprocess.run(command, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        rounds = [json.loads(line) for line in done.stdout.splitlines() if line.startswith('{"at import"')]
        return [{step: ours(names) for step, names in steps.items()} for steps in rounds]

    def test_one_set_from_the_import_on(self):
        self.assertEqual(self.registrations([sys.executable, "-c", REGISTRATIONS]),
                         [{"at import": [HOOKS], "in all": [HOOKS]}])

    @unittest.skipUnless(os.path.exists(PROGRAM), "the build found no shared libpython to embed")
    def test_an_interpreter_started_again_registers_its_own_set(self):
        self.assertEqual(self.registrations([PROGRAM, "3", REGISTRATIONS]),
                         [{"at import": [HOOKS], "in all": [HOOKS]}] * 3)


if __name__ == "__main__":
    unittest.main()
