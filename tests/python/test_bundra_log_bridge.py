"""The bridge from the package manager's records to Python's `logging` meets a logger that fails:
the first failure ends the asking and is the call's own (the call raises it, a KeyboardInterrupt or
SystemExit above all), and Python is never called with an exception set. A record no logger takes
is never handed to Python, not even one that work done ahead formatted and held."""

import json
import logging
import os
import sys
import tempfile
import unittest
from unittest import mock

import _bundra_core as bundra_core

from bundra_fixtures import NO_INDEX, call_outcome, make_project
from cli_fixtures import CliTestCase
from generated_index import write_app


def locked_app(root, libraries):
    """An app at `root`/app locked on `libraries` libraries in folders of its own."""
    usages = []
    for i in range(libraries):
        make_project(os.path.join(root, "app", "vendor", f"lib{i}"), f"lib{i}", "1.0.0")
        usages.append({"dir": f"vendor/lib{i}", "publisher": "acme", "name": f"lib{i}"})
    app = make_project(os.path.join(root, "app"), "app", "0.1.0", usages=usages)
    bundra_core.do_lock_py(app, NO_INDEX, None, [], True)
    return app


class LoggerThatRaises(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.app = locked_app(os.path.realpath(self._tmp.name), 1)
        cwd = os.getcwd()
        os.chdir(self.app)
        self.addCleanup(os.chdir, cwd)

    def test_isenabledfor_raising_is_what_the_call_raises(self):
        calls = {
            "do_sync_py": lambda: bundra_core.do_sync_py(self.app, None, NO_INDEX, None, [], False),
            "_run_cli sync": lambda: bundra_core._run_cli(["bundra", "sync", "--no-index"]),
        }
        real_is_enabled_for = logging.Logger.isEnabledFor
        unraisable = []
        self.addCleanup(setattr, sys, "unraisablehook", sys.unraisablehook)
        sys.unraisablehook = unraisable.append
        for exception in (RuntimeError, KeyboardInterrupt, SystemExit):
            for level in (logging.ERROR, logging.DEBUG):
                for name, call in calls.items():
                    with self.subTest(exception=exception.__name__, level=logging.getLevelName(level), call=name):
                        del unraisable[:]

                        def is_enabled_for(logger, asked, level=level, exception=exception):
                            if asked == level:
                                raise exception("raised by isEnabledFor")
                            return real_is_enabled_for(logger, asked)

                        with mock.patch.object(logging.Logger, "isEnabledFor", is_enabled_for):
                            outcome = call_outcome(call)
                        self.assertEqual(outcome, exception.__name__)
                        self.assertEqual(unraisable, [])
                        # Nothing is left over for the next call.
                        self.assertEqual(call_outcome(call), "returned" if name == "do_sync_py" else 0)


# A sync in a fresh interpreter that imported `logging` and configured nothing: the records handed
# to a logger, as (logger, level).
HANDED_RECORDS = """
import json, logging, sys, _bundra_core
handed = []
real_log = logging.Logger.log
def log(logger, level, message, *args, **kwargs):
    handed.append((logger.name, logging.getLevelName(level)))
    return real_log(logger, level, message, *args, **kwargs)
logging.Logger.log = log
_bundra_core.do_sync_py(sys.argv[1], None, json.loads(sys.argv[2]), None, [], False)
print(json.dumps(handed))
"""


class RecordsNoLoggerTakes(CliTestCase):
    def test_held_debug_records_are_not_handed_to_a_logger_at_the_default_level(self):
        # The archives are copied by workers, which format their records without asking Python
        # and hold them for their turn.
        server = self.serve_generated_index(3)
        resolution = {"use_config": False, "default_index": [server.url]}
        app = write_app(self.path("app"))
        bundra_core.do_lock_py(app, resolution, None, [], True)
        done = self.run_script(HANDED_RECORDS, app, json.dumps(resolution))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([record for record in json.loads(done.stdout) if record[1] in ("DEBUG", "INFO")], [])


if __name__ == "__main__":
    unittest.main()
