"""Ctrl-C during the command line and during a Python caller's lock or sync, and a logging
handler that asks to stop: the work stops where it waits, the command line exits 130 with one
line and no traceback, a Python caller gets the KeyboardInterrupt (or SystemExit), and nothing
unfinished is recorded."""

import json
import logging
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import _bundra_core as bundra_core

from bundra_fixtures import NO_INDEX, make_project
from cli_fixtures import RUN_CLI, CliTestCase, ScriptedServer, write_project
from generated_index import write_app

# Python's own SIGINT handling, whatever the test runner passed on to its children.
DEFAULT_SIGINT = "import signal; signal.signal(signal.SIGINT, signal.default_int_handler)\n"
CLI = DEFAULT_SIGINT + RUN_CLI
# Far below the 30 seconds every request would wait before its time-outs: a child still waiting
# by then was not stopped.
STOPPED_WITHIN = 10

PYTHON_CALLER = DEFAULT_SIGINT + """
import json, logging, sys, _bundra_core
logging.basicConfig(level=logging.DEBUG, stream=sys.stderr)  # records cross the bridge meanwhile
function, args = json.loads(sys.argv[1])
try:
    getattr(_bundra_core, function)(*args)
except KeyboardInterrupt:
    print("KeyboardInterrupt")
else:
    print("returned")
"""


def lock_on(url, source=None):
    """A lockfile of one project whose sources the sync fetches from `url` (by default as a
    source directory)."""
    source = source or f'remote_src = "{url}far/", checksum = "{"0" * 64}"'
    return ('lock_version = "0.5"\n\n[[project]]\nname = "far"\nversion = "1.0.0"\n'
            f'identifiers = ["pkg:bundra/acme/far"]\nsources = [{{ {source} }}]\n')


class SilentServer:
    """Takes connections on loopback, reads their requests and never answers."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(60)
        self.url = f"http://127.0.0.1:{self.listener.getsockname()[1]}/"
        self.connections = []

    def wait_for_request(self):
        """Returns once a whole request head is in: its sender is then waiting for the answer."""
        connection, _ = self.listener.accept()
        self.connections.append(connection)
        connection.settimeout(60)
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = connection.recv(4096)
            if not chunk:
                raise AssertionError(f"the connection closed after {head!r}")
            head += chunk

    def assert_all_closed(self):
        """Every connection taken was closed by its sender."""
        for connection in self.connections:
            if connection.recv(1) != b"":
                raise AssertionError("a connection sent more than its request")

    def close(self):
        for connection in self.connections:
            connection.close()
        self.listener.close()


class CtrlCTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.server = SilentServer()
        self.addCleanup(self.server.close)
        self.app = write_project(self.path("app"), "app", version="0.1.0",
                                 usages=[{"resource": "pkg:bundra/acme/far", "versionConstraint": "^1.0.0"}])

    def interrupted_while_waiting(self, command, wait=None):
        """`command` run in the app, sent SIGINT once its request is in (or `wait` has returned):
        its exit code, stdout and stderr."""
        child = subprocess.Popen(command, cwd=self.app, env=self.env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        try:
            (wait or self.server.wait_for_request)()
            child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=STOPPED_WITHIN)
        finally:
            if child.poll() is None:
                child.kill()
                child.communicate()
        return child.returncode, out, err

    def assert_stopped_with_one_line(self, code, err):
        self.assertEqual(code, 130, err)
        self.assertEqual(err.splitlines()[-1:], ["error: interrupted"], err)
        self.assertEqual(err.count("interrupted"), 1, err)
        self.assertNotIn("Traceback", err)

    def assert_nothing_recorded(self):
        environment = os.path.join(self.app, ".bundra")
        if os.path.exists(environment):
            self.assertEqual(bundra_core.do_env_projects_py(environment), [])
            self.assertLessEqual(set(os.listdir(environment)), {"env.toml", "lib"})  # no stage left

    def test_the_command_line_exits_130_with_one_line(self):
        cases = [
            ("lock", ["lock", "--default-index", self.server.url], None),
            ("sync that locks first", ["sync", "--default-index", self.server.url], None),
            ("sync of a lockfile", ["sync", "--no-index"], lock_on(self.server.url)),
            # git waits on the server in a child process of its own
            ("sync of a git source", ["sync", "--no-index"],
             lock_on(self.server.url, f'remote_git = "{self.server.url}far.git"')),
        ]
        for name, args, lock_text in cases:
            with self.subTest(name):
                lockfile = os.path.join(self.app, "bundra-lock.toml")
                if lock_text:
                    with open(lockfile, "w", encoding="utf-8") as f:
                        f.write(lock_text)
                code, _, err = self.interrupted_while_waiting([sys.executable, "-c", CLI, "bundra", *args])
                self.assert_stopped_with_one_line(code, err)
                if lock_text:
                    with open(lockfile, encoding="utf-8") as f:
                        self.assertEqual(f.read(), lock_text)
                    os.remove(lockfile)
                else:
                    self.assertFalse(os.path.exists(lockfile))
                self.assert_nothing_recorded()
                self.server.assert_all_closed()  # nobody left waiting, git neither

    def test_ctrl_c_while_a_source_trees_requests_are_in_flight_together(self):
        """The sync's checksum of a locked source tree has its four sources in flight, none answered."""
        work = self.path("tree-server")
        os.makedirs(work)
        sources = [f"src/{name}.sysml" for name in "abcd"]
        info = {"name": "far", "publisher": "acme", "version": "1.0.0", "usage": []}
        meta = {"index": {}, "created": "2025-01-01T00:00:00Z",
                "checksum": {path: {"value": "", "algorithm": "NONE"} for path in sources}}
        routes = [{"path": "/far/.project.json", "body": json.dumps(info)},
                  {"path": "/far/.meta.json", "body": json.dumps(meta)}]
        routes += [{"path": f"/far/{path}", "body": "package X;\n", "delay": 120} for path in sources]
        tree = ScriptedServer(routes, work)
        self.addCleanup(tree.close)
        with open(os.path.join(self.app, "bundra-lock.toml"), "w", encoding="utf-8") as f:
            f.write(lock_on(tree.url))
        in_flight = []

        def sources_asked():
            deadline = time.monotonic() + 30
            while len(tree.requests()) < 2 + len(sources) and time.monotonic() < deadline:
                time.sleep(0.01)
            in_flight.append(tree.most_in_flight())

        code, _, err = self.interrupted_while_waiting([sys.executable, "-c", CLI, "bundra", "sync", "--no-index"],
                                                      sources_asked)
        self.assertEqual(in_flight, [len(sources)])
        self.assert_stopped_with_one_line(code, err)
        self.assert_nothing_recorded()

    def test_a_python_caller_gets_keyboard_interrupt(self):
        resolution = {"use_config": False, "default_index": [self.server.url]}
        cases = [
            ("do_lock_py", [self.app, resolution, None, [], True]),
            ("do_sync_py", [self.app, lock_on(self.server.url), NO_INDEX, None, [], False]),
        ]
        for function, args in cases:
            with self.subTest(function):
                code, out, err = self.interrupted_while_waiting(
                    [sys.executable, "-c", PYTHON_CALLER, json.dumps([function, args])])
                self.assertEqual((code, out), (0, "KeyboardInterrupt\n"), err)
                self.assertFalse(os.path.exists(os.path.join(self.app, "bundra-lock.toml")))
                self.assert_nothing_recorded()


# argv: the main thread's call, the URL of an index that never answers, that of one that does,
# the apps of the threads (JSON). Threads lock back to back; the main thread's call waits on the
# silent index until Ctrl-C, which it catches, and then calls again. Prints what each call begun
# after the catch ended with.
CAUGHT_AND_CARRIED_ON = DEFAULT_SIGINT + """
import json, sys, threading, time, _bundra_core
kind, silent, index, apps = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
def call(app, url):
    resolution = {"use_config": False, "default_index": [url]}
    if kind == "_run_cli lock" and app == ".":
        return _bundra_core._run_cli(["bundra", "lock", "--default-index", url])
    _bundra_core.do_lock_py(app, resolution, None, [], False)
    return "locked"
def outcome(app, url):
    try:
        return call(app, url)
    except Exception as error:
        return str(error)
caught, stop = threading.Event(), threading.Event()
made, after = [0] * len(apps), [[] for _ in apps]
def work(n):
    while not stop.is_set():
        begun_after = caught.is_set()
        ended = outcome(apps[n], index)
        made[n] += 1
        if begun_after:
            after[n].append(ended)
workers = [threading.Thread(target=work, args=(n,)) for n in range(len(apps))]
for worker in workers:
    worker.start()
while min(made) < 1:
    time.sleep(0.005)
try:
    interrupted = call(".", silent)
except KeyboardInterrupt:
    interrupted = "KeyboardInterrupt"
caught.set()
main_after = [outcome(".", index) for _ in range(3)]
deadline = time.monotonic() + 60
while min(len(outcomes) for outcomes in after) < 3 and time.monotonic() < deadline:
    time.sleep(0.01)
stop.set()
for worker in workers:
    worker.join()
print(json.dumps({"interrupted": interrupted, "main after": main_after, "threads after": after}))
"""


class CaughtCtrlC(CliTestCase):
    """A host that catches KeyboardInterrupt and carries on while its other threads call the library
    back to back: the Ctrl-C stops the calls under way, and every call begun after it runs as any."""

    THREADS = 6

    def test_every_call_begun_after_a_caught_ctrl_c_runs_as_any(self):
        index = self.serve_generated_index(20, 0.02)
        silent = SilentServer()
        self.addCleanup(silent.close)
        apps = [write_app(self.path("apps", str(n))) for n in range(self.THREADS)]
        cases = [("lock", "KeyboardInterrupt", "locked"), ("_run_cli lock", 130, 0)]
        for kind, interrupted, locked in cases:
            with self.subTest(kind):
                app = write_app(self.path("main", kind.split()[0]))
                child = subprocess.Popen([sys.executable, "-c", CAUGHT_AND_CARRIED_ON, kind, silent.url, index.url,
                                          json.dumps(apps)], cwd=app, env=self.env, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True)
                try:
                    silent.wait_for_request()
                    child.send_signal(signal.SIGINT)
                    out, err = child.communicate(timeout=120)
                finally:
                    if child.poll() is None:
                        child.kill()
                        child.communicate()
                self.assertEqual(child.returncode, 0, err)
                ended = json.loads(out.splitlines()[-1])
                self.assertEqual(ended["interrupted"], interrupted, err)
                self.assertEqual(ended["main after"], [locked] * 3, err)
                threads_after = ended["threads after"]
                self.assertTrue(all(len(outcomes) >= 3 for outcomes in threads_after), threads_after)
                failed = [text for outcomes in threads_after for text in outcomes if text != "locked"]
                self.assertEqual(failed, [], f"{len(failed)} of {sum(map(len, threads_after))} calls failed")


def locked_app(root):
    """An app at `root`/app locked on a library in its own folder: its sync installs that one."""
    make_project(os.path.join(root, "app", "vendor", "lib"), "lib", "1.0.0")
    app = make_project(os.path.join(root, "app"), "app", "0.1.0",
                       usages=[{"dir": "vendor/lib", "publisher": "acme", "name": "lib"}])
    bundra_core.do_lock_py(app, NO_INDEX, None, [], True)
    return app


LIB_INSTALLED = [{"iri": "pkg:bundra/acme/lib", "version": "1.0.0"}]


class AtFirstRecord(logging.Handler):
    """Calls `act` at the first record it is handed, from within the sync."""

    def __init__(self, act):
        super().__init__(level=logging.DEBUG)
        self.act = act

    def emit(self, record):
        act, self.act = self.act, None
        if act:
            act()


class DuringASync(unittest.TestCase):
    """What the sync meets in a logging handler it calls: Ctrl-C, or a KeyboardInterrupt or
    SystemExit raised there (as Python's own SIGINT handler or an exit in user code raises them)."""

    def sync_with(self, act):
        """A sync of a fresh app whose first log record runs `act`: its outcome or exception, and
        the installed entries it recorded."""
        with tempfile.TemporaryDirectory() as root:
            app = locked_app(root)
            logger = logging.getLogger("bundra_core")
            handler, level = AtFirstRecord(act), logger.level
            logger.addHandler(handler)
            logger.setLevel(logging.DEBUG)
            try:
                outcome, _ = bundra_core.do_sync_py(app, None, NO_INDEX, None, [], False)
            except BaseException as stopped:  # noqa: B036 -- KeyboardInterrupt and SystemExit are the point
                outcome = stopped
            finally:
                logger.removeHandler(handler)
                logger.setLevel(level)
            recorded = [e for e in bundra_core.do_env_projects_py(os.path.join(app, ".bundra")) if not e["editable"]]
            # Whatever stopped it, the next sync runs as if nothing had happened.
            again, _ = bundra_core.do_sync_py(app, None, NO_INDEX, None, [], False)
            self.assertEqual(again["installed"] + again["kept"], LIB_INSTALLED)
            return outcome, recorded

    def test_a_handler_that_raises_keyboard_interrupt_or_system_exit_stops_the_sync(self):
        for exception in (KeyboardInterrupt(), SystemExit(7)):
            with self.subTest(type(exception).__name__):

                def raise_it(exception=exception):
                    raise exception

                outcome, recorded = self.sync_with(raise_it)
                self.assertIs(outcome, exception)
                self.assertEqual(recorded, [])

    def test_sigint_stops_the_sync_only_under_pythons_default_handler(self):
        """The program's own handler runs as Python runs it, and an ignored SIGINT stays ignored:
        the sync goes on to its end under both."""
        own_calls = []
        cases = [
            ("default", signal.default_int_handler, KeyboardInterrupt),
            ("own", lambda *_: own_calls.append("called"), None),
            ("ignored", signal.SIG_IGN, None),
        ]
        for name, handler, raised in cases:
            with self.subTest(name):
                previous = signal.signal(signal.SIGINT, handler)
                try:
                    outcome, recorded = self.sync_with(lambda: os.kill(os.getpid(), signal.SIGINT))
                finally:
                    signal.signal(signal.SIGINT, previous)
                if raised:
                    self.assertIsInstance(outcome, raised)
                    self.assertEqual(recorded, [])
                else:
                    self.assertEqual(outcome["installed"], LIB_INSTALLED)
                    self.assertEqual([(e["name"], e["version"]) for e in recorded], [("lib", "1.0.0")])
        self.assertEqual(own_calls, ["called"])


if __name__ == "__main__":
    unittest.main()
