"""A host that ends while a call runs on another of its threads: `sys.exit` on the main thread of a
child process while a daemon thread locks or syncs against a slow loopback index. The process ends
as `sys.exit` asked, with no abort, no fatal Python error and no signal, whatever the call was doing
when the end began. The host's end stops the calls under way and nothing after: the host's own
`atexit` handler, which runs before or after ours, calls the library as any caller does."""

import concurrent.futures
import os
import shutil
import subprocess
import sys

import _bundra_core as bundra_core

from cli_fixtures import CliTestCase
from generated_index import write_app

LIBRARIES = 120
# Each answer of the index comes this late, so that a call is still under way at every moment.
ANSWER_DELAY = 0.01
# When the main thread exits, in seconds after the daemon thread began its call.
MOMENTS = (0, 0.02, 0.08, 0.2)
ROUNDS = 6
EXIT_CODE = 3

# argv: call name, moment, index URL, lockfile text.
CHILD = """
import logging, os, sys, threading, time
import _bundra_core
call, moment, url, lock_text = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
resolution = {"use_config": False, "default_index": [url]}
if call == "lock with Debug logging":
    logging.basicConfig(level=logging.DEBUG, stream=open(os.devnull, "w"))
calls = {
    "_run_cli lock": lambda: _bundra_core._run_cli(["bundra", "lock", "--default-index", url]),
    "lock": lambda: _bundra_core.do_lock_py(".", resolution, None, [], True),
    "lock with Debug logging": lambda: _bundra_core.do_lock_py(".", resolution, None, [], True),
    "sync": lambda: _bundra_core.do_sync_py(".", lock_text, resolution, None, [], False),
}
began = threading.Event()
def run():
    began.set()
    try:
        calls[call]()
    except BaseException:
        pass
threading.Thread(target=run, daemon=True).start()
began.wait()
time.sleep(moment)
sys.exit(%d)
""" % EXIT_CODE

# argv: when the host registers its handler, whether a daemon thread's call is under way at the
# end, index URL. The handler locks and syncs the app in the working directory.
CHILD_WITH_HANDLER = """
import atexit, sys, threading, time
import _bundra_core
order, under_way, url = sys.argv[1], sys.argv[2], sys.argv[3]
resolution = {"use_config": False, "default_index": [url]}
def clean_up():
    _bundra_core.do_lock_py(".", resolution, None, [], True)
    print("sync", _bundra_core._run_cli(["bundra", "sync", "--default-index", url]), flush=True)
if order == "registered before our first call":
    atexit.register(clean_up)
_bundra_core.do_lock_py(".", resolution, None, [], False)
if order == "registered after our first call":
    atexit.register(clean_up)
if under_way == "a call under way":
    began = threading.Event()
    def run():
        began.set()
        try:
            _bundra_core.do_lock_py(".", resolution, None, [], False)
        except BaseException:
            pass
    threading.Thread(target=run, daemon=True).start()
    began.wait()
    time.sleep(0.05)
sys.exit(%d)
""" % EXIT_CODE

# argv: call name, the worker, index URL, lockfile text. The host registers, before its first call, an
# exit handler that joins its worker and says what the worker's call did. The worker calls on a
# daemon or non-daemon thread, at once, or once the handler tells it to (Python starts no thread
# while it ends), which is after our own exit handler ran.
CHILD_JOINING = """
import atexit, sys, threading, time
import _bundra_core
call, worker_kind, url, lock_text = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
resolution = {"use_config": False, "default_index": [url]}
calls = {
    "lock": lambda: _bundra_core.do_lock_py(".", resolution, None, [], True),
    "sync": lambda: _bundra_core.do_sync_py(".", lock_text, resolution, None, [], False),
}
told = worker_kind == "daemon, told by the handler"
go = threading.Event()
outcome = []
began = threading.Event()
def run():
    began.set()
    if told:
        go.wait()
    try:
        calls[call]()
        outcome.append("returned")
    except Exception as error:
        outcome.append(type(error).__name__)
worker = threading.Thread(target=run, daemon=worker_kind != "non-daemon")
def join_worker():
    go.set()
    worker.join()
    print("joined", *outcome, flush=True)
atexit.register(join_worker)
if told:
    _bundra_core.do_lock_py(".", resolution, None, [], False)
worker.start()
began.wait()
if not told:
    time.sleep(0.05)
sys.exit(%d)
""" % EXIT_CODE

# A call that cannot look at its stop (the probe's, waiting on a pipe) outlasts our exit handler;
# the host's handler, which runs after ours, lets it go on and says how many more descriptors the
# process holds once the call's work has unwound, the call's thread held for good.
CHILD_HELD = """
import atexit, os, sys, threading
import _bundra_probe
release_r, release_w = os.pipe()
said_r, said_w = os.pipe()
def descriptors():
    return len(os.listdir("/proc/self/fd"))
def after_ours():
    os.write(release_w, b"x")
    os.read(said_r, 1)
    print("descriptors", descriptors() - before, flush=True)
atexit.register(after_ours)
before = descriptors()
def run():
    try:
        _bundra_probe.held_past_end(release_r, said_w, 8)
    except Exception:
        pass
threading.Thread(target=run, daemon=True).start()
os.read(said_r, 1)
sys.exit(%d)
""" % EXIT_CODE

# What a process that died rather than ended says on its way out.
DEATH_TEXTS = ("terminate called", "Fatal Python error", "corrupted", "Segmentation fault", "Aborted",
               "double free", "free():", "malloc():")


class HostEndsDuringACall(CliTestCase):
    def setUp(self):
        super().setUp()
        self.index = self.serve_generated_index(LIBRARIES, ANSWER_DELAY)
        self.app = write_app(self.path("app"))

    def run_child(self, app, script, *args):
        """The child's exit code, stdout and stderr, run in `app`, a copy of the app of its own."""
        shutil.copytree(self.app, app)
        done = subprocess.run([sys.executable, "-c", script, *args], cwd=app, env=self.env, capture_output=True,
                              timeout=60)
        # A process that died may have written anything.
        return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")

    def ended_host(self, run, call, moment, lock_text):
        """The child's exit code and stderr."""
        code, _, err = self.run_child(self.path("runs", str(run)), CHILD, call, str(moment), self.index.url, lock_text)
        return code, err

    def test_the_host_ends_as_it_asked_whatever_the_call_was_doing(self):
        resolution = {"use_config": False, "default_index": [self.index.url]}
        lock_text, projects = bundra_core.do_lock_py(self.app, resolution, None, [], False)
        self.assertEqual(len(projects), LIBRARIES + 1)
        calls = ("_run_cli lock", "lock", "lock with Debug logging", "sync")
        runs = [(call, moment) for _ in range(ROUNDS) for call in calls for moment in MOMENTS]
        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            ends = list(pool.map(lambda n: self.ended_host(n, *runs[n], lock_text), range(len(runs))))
        died = [(call, moment, code, [line for line in err.splitlines() if any(t in line for t in DEATH_TEXTS)])
                for (call, moment), (code, err) in zip(runs, ends)
                if code != EXIT_CODE or any(text in err for text in DEATH_TEXTS)]
        self.assertEqual(died, [], f"{len(died)} of {len(runs)} hosts did not end as they asked")

    def test_an_exit_handler_that_joins_the_calling_thread_returns(self):
        """A call stopped by the end raises on its own thread while exit handlers still run; a
        non-daemon worker's call is not stopped (Python joins it before any exit handler), and a
        call begun on another thread after our handler ran is stopped at once and raises too."""
        resolution = {"use_config": False, "default_index": [self.index.url]}
        lock_text, _ = bundra_core.do_lock_py(self.app, resolution, None, [], False)
        # Without the package's classes registered, a failed call raises RuntimeError.
        rows = [("lock", "daemon", "joined RuntimeError"),
                ("sync", "daemon", "joined RuntimeError"),
                ("lock", "non-daemon", "joined returned"),
                ("sync", "non-daemon", "joined returned"),
                ("lock", "daemon, told by the handler", "joined RuntimeError"),
                ("sync", "daemon, told by the handler", "joined RuntimeError")]
        runs = [row for _ in range(3) for row in rows]

        def ended(n):
            call, worker, _ = runs[n]
            return self.run_child(self.path("joins", str(n)), CHILD_JOINING, call, worker, self.index.url, lock_text)

        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            ends = list(pool.map(ended, range(len(runs))))
        wrong = [(call, worker, code, out, [line for line in err.splitlines() if any(t in line for t in DEATH_TEXTS)])
                 for (call, worker, expected), (code, out, err) in zip(runs, ends)
                 if (code, out) != (EXIT_CODE, expected + "\n") or any(text in err for text in DEATH_TEXTS)]
        self.assertEqual(wrong, [])

    def test_a_call_held_at_the_end_keeps_none_of_its_descriptors(self):
        code, out, err = self.run_child(self.path("held"), CHILD_HELD)
        self.assertEqual((code, out), (EXIT_CODE, "descriptors 0\n"), err)
        self.assertFalse(any(text in err for text in DEATH_TEXTS), err)

    def test_the_hosts_own_exit_handler_calls_as_any_caller(self):
        for order in ("registered before our first call", "registered after our first call"):
            for under_way in ("no call under way", "a call under way"):
                with self.subTest(order=order, under_way=under_way):
                    app = self.path("handlers", order.split()[1], under_way.split()[0])
                    code, out, err = self.run_child(app, CHILD_WITH_HANDLER, order, under_way, self.index.url)
                    self.assertEqual((code, out), (EXIT_CODE, "sync 0\n"), err)
                    self.assertTrue(os.path.isfile(os.path.join(app, "bundra-lock.toml")))
                    with open(os.path.join(app, ".bundra", "env.toml"), encoding="utf-8") as f:
                        installed = f.read()
                    self.assertEqual([i for i in range(LIBRARIES) if f'name = "lib{i}"' not in installed], [])
                    self.assertTrue(os.path.isfile(os.path.join(app, ".bundra", "lib", "acme-lib0_1.0.0", "lib.sysml")))
