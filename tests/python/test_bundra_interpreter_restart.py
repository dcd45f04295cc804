"""An embedder that finalizes Python and starts it again in one process (the build's
`restarted_interpreter` program) is served in every round as in the first: the calls lock and
sync, the records reach the new interpreter's loggers, the errors raised are the new interpreter's
classes, and the interpreter ends cleanly while a call of a daemon thread is under way. The calls
under way at a round's end keep nothing of theirs open into the next round."""

import json
import os
import subprocess
import unittest

import _bundra_core as bundra_core

from cli_fixtures import CliTestCase
from generated_index import write_app

PROGRAM = os.path.join(os.environ.get("QUARVE_BUILD_DIR", ""), "tests", "support", "restarted_interpreter",
                       "restarted_interpreter")
ROUNDS = 3
# Each answer of the index comes this late, so that the daemon thread's lock is under way when
# the round ends.
ANSWER_DELAY = 0.05

# Run in every round with `round` set, in a directory holding the apps `1`, `2`, … and `index.url`.
ROUND = """
import io, json, logging, os, threading, time
import bundra, _bundra_core
records = io.StringIO()
logging.basicConfig(level=logging.DEBUG, stream=records, format="%(levelname)s %(name)s")
with open("index.url", encoding="utf-8") as f:
    url = f.read()
app = os.path.abspath(str(round))
resolution = {"use_config": False, "default_index": [url]}
_bundra_core.do_lock_py(app, resolution, None, [], True)
os.chdir(app)
synced = _bundra_core._run_cli(["bundra", "sync", "--default-index", url])
os.chdir("..")
try:
    _bundra_core.do_env_projects_py(os.path.join(app, "no-env"))
    raised = None
except bundra.EnvError as error:
    raised = type(error).__name__
print(json.dumps({"round": round, "synced": synced, "records": "INFO bundra_core" in records.getvalue(),
                  "raised": raised}), flush=True)
began = threading.Event()
def lock_while_the_interpreter_ends():
    began.set()
    # The end stops the call, which raises on this thread while exit handlers run; a thread that
    # let it escape would still be printing it when the interpreter finalizes, which Python's own
    # daemon threads do not survive either.
    try:
        _bundra_core.do_lock_py(app, resolution, None, [], False)
    except Exception:
        pass
threading.Thread(target=lock_while_the_interpreter_ends, daemon=True).start()
began.wait()
time.sleep(0.02)
"""

# Run in every round with `round` set, in a directory holding `index.url`, `lock.toml` (the app's
# lockfile text) and the apps `sync-ROUND-N`: two locks and two syncs are under way on daemon
# threads when the round ends.
CALLS_UNDER_WAY = """
import os, threading, time
import _bundra_core
with open("index.url", encoding="utf-8") as f:
    url = f.read()
with open("lock.toml", encoding="utf-8") as f:
    lock_text = f.read()
resolution = {"use_config": False, "default_index": [url]}
def sync(n):
    app = os.path.abspath(f"sync-{round}-{n}")
    return lambda: _bundra_core.do_sync_py(app, lock_text, resolution, None, [], False)
lock = lambda: _bundra_core.do_lock_py(os.path.abspath(f"sync-{round}-0"), resolution, None, [], False)
calls = [lock, lock, sync(0), sync(1)]
began = threading.Barrier(len(calls) + 1)
def run(call):
    began.wait()
    try:
        call()
    except Exception:
        pass
for call in calls:
    threading.Thread(target=run, args=(call,), daemon=True).start()
began.wait()
time.sleep(0.1)
"""


@unittest.skipUnless(os.path.exists(PROGRAM), "the build found no shared libpython to embed")
class InterpreterStartedAgain(CliTestCase):
    def test_every_round_is_served_as_the_first(self):
        server = self.serve_generated_index(3, ANSWER_DELAY)
        rounds = self.path("rounds")
        os.makedirs(rounds)
        with open(os.path.join(rounds, "index.url"), "w", encoding="utf-8") as f:
            f.write(server.url)
        for round_number in range(1, ROUNDS + 1):
            write_app(os.path.join(rounds, str(round_number)))
        done = subprocess.run([PROGRAM, str(ROUNDS), ROUND], cwd=rounds, env=self.env, capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([line for line in map(json.loads, done.stdout.splitlines()) if "round" in line],
                         [{"round": n, "synced": 0, "records": True, "raised": "EnvError"}
                          for n in range(1, ROUNDS + 1)])
        for round_number in range(1, ROUNDS + 1):
            self.assertTrue(os.path.isfile(os.path.join(rounds, str(round_number), ".bundra", "lib", "acme-lib0_1.0.0",
                                                        "lib.sysml")))

    def test_calls_under_way_at_each_end_keep_no_descriptor(self):
        rounds_count = 5
        server = self.serve_generated_index(30, 0.02)
        rounds = self.path("rounds")
        write_app(self.path("app"))
        lock_text, _ = bundra_core.do_lock_py(self.path("app"), {"use_config": False, "default_index": [server.url]},
                                              None, [], False)
        os.makedirs(rounds)
        for name, text in (("index.url", server.url), ("lock.toml", lock_text)):
            with open(os.path.join(rounds, name), "w", encoding="utf-8") as f:
                f.write(text)
        for round_number in range(1, rounds_count + 1):
            for n in range(2):
                write_app(os.path.join(rounds, f"sync-{round_number}-{n}"))
        done = subprocess.run([PROGRAM, str(rounds_count), CALLS_UNDER_WAY], cwd=rounds, env=self.env,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        after = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual([line["after round"] for line in after], list(range(1, rounds_count + 1)))
        self.assertEqual([line["descriptors"] for line in after], [after[0]["descriptors"]] * rounds_count, after)
