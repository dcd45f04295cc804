"""A logger that raises while it handles a record of one call fails that call alone: the call raises
the logger's exception (a RuntimeError, KeyboardInterrupt or SystemExit alike) and stops, leaving
nothing half done, while the calls of another thread, under way against an index that answers late
or begun later, return as if nothing happened.

Its own file: a `_run_cli` earlier in the process sets the level of the records written to the
command line's (Info), and the lock writes only Debug records."""

import logging
import os
import shutil
import threading
import time
import unittest

import _bundra_core as bundra_core

from bundra_fixtures import call_outcome
from cli_fixtures import CliTestCase
from generated_index import write_app


class RaisingOnOneThread(logging.Filter):
    """Raises `exception` for every record handled on the thread `thread` names; passes the rest."""

    def __init__(self):
        super().__init__()
        self.thread = None
        self.exception = None

    def filter(self, record):
        if threading.get_ident() == self.thread:
            raise self.exception("raised by a filter of thread A")
        return True


class DroppingHandler(logging.Handler):
    """Handles every record its filters pass, and keeps none."""

    def emit(self, record):
        pass


LIBRARIES = 20
# Each answer of the index comes this late, so that B's call is still under way when A's fails.
ANSWER_DELAY = 0.02


class LoggerThatRaisesOnAnotherThread(CliTestCase):
    """Thread A's logger raises while thread B runs its own calls against an index that answers late:
    A's call raises A's exception, and every call of B, under way then or begun later, returns."""

    def setUp(self):
        super().setUp()
        self.index = self.serve_generated_index(LIBRARIES, ANSWER_DELAY)
        self.resolution = {"use_config": False, "default_index": [self.index.url]}
        self.app = write_app(self.path("app"))
        self.lock_text, _ = bundra_core.do_lock_py(self.app, self.resolution, None, [], False)
        self.apps = 0
        root = logging.getLogger()
        handler = DroppingHandler()
        self.raising = RaisingOnOneThread()
        handler.addFilter(self.raising)
        self.addCleanup(root.setLevel, root.level)
        self.addCleanup(root.removeHandler, handler)
        root.addHandler(handler)
        root.setLevel(logging.DEBUG)

    def fresh_app(self):
        """A copy of the app of its own, with nothing locked or installed yet."""
        self.apps += 1
        return shutil.copytree(self.app, self.path("apps", str(self.apps)))

    def call(self, name, app):
        if name == "do_lock_py":
            return lambda: bundra_core.do_lock_py(app, self.resolution, None, [], True)
        return lambda: bundra_core.do_sync_py(app, self.lock_text, self.resolution, None, [], False)

    def b_mid_request(self, requests_before):
        deadline = time.monotonic() + 30
        while len(self.index.requests()) <= requests_before and time.monotonic() < deadline:
            time.sleep(0.002)

    def test_a_logger_that_raises_stops_its_own_call_and_no_other(self):
        for exception in (RuntimeError, KeyboardInterrupt, SystemExit):
            for name in ("do_lock_py", "do_sync_py"):
                with self.subTest(exception=exception.__name__, call=name):
                    a_done = threading.Event()
                    b_outcomes = []

                    def run_b():
                        # One call after another until A's has ended, and one more begun after.
                        while True:
                            ended = a_done.is_set()
                            b_outcomes.append(call_outcome(self.call(name, self.fresh_app())))
                            if ended:
                                return

                    a_app = self.fresh_app()
                    a_outcome = []

                    def run_a():
                        self.raising.exception = exception
                        self.raising.thread = threading.get_ident()
                        a_outcome.append(call_outcome(self.call(name, a_app)))
                        self.raising.thread = None

                    requests_before = len(self.index.requests())
                    b = threading.Thread(target=run_b)
                    b.start()
                    self.b_mid_request(requests_before)
                    a = threading.Thread(target=run_a)
                    a.start()
                    a.join()
                    a_done.set()
                    b.join()
                    self.assertEqual(a_outcome, [exception.__name__])
                    self.assertEqual(set(b_outcomes), {"returned"}, b_outcomes)
                    # A's stop left nothing half done: the same call made again goes through.
                    self.assertEqual(call_outcome(self.call(name, a_app)), "returned")


if __name__ == "__main__":
    unittest.main()
