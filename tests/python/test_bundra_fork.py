"""A process made by fork() makes its own calls, whatever another thread of the parent was doing:
a child forked while another thread's first call loads the HTTP library (a lock against a loopback
index) locks as any process does, and so does the parent's call. A child that hung is killed once
the bound has passed and counted as failed."""

import concurrent.futures
import json
import os
import subprocess
import sys

from cli_fixtures import CliTestCase
from generated_index import write_app

LIBRARIES = 10
ANSWER_DELAY = 0.005
# When the main thread forks, in seconds after the other thread began its first call: while curl
# and OpenSSL load and set up, and later, while the call's requests are under way.
DELAYS = (0, 0.001, 0.002, 0.004, 0.007, 0.01, 0.015, 0.025, 0.05)
ROUNDS = 3
# Far past what a lock of this index takes: a child still running then has hung.
BOUND = 60

# argv: the index URL, the app the other thread locks, the app the child locks, the delay, how the
# child ends. Prints the child's outcome and the other thread's, as JSON.
FORKS = """
import json, os, sys, threading, time, warnings
import _bundra_core
url, parent_app, child_app, delay, ending = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5]
bound = %d
resolution = {"use_config": False, "default_index": [url]}
warnings.simplefilter("ignore", DeprecationWarning)  # fork() of a process with threads
def lock(app):
    try:
        _bundra_core.do_lock_py(app, resolution, None, [], False)
        return "locked"
    except Exception as error:
        return str(error)
began, parent = threading.Event(), []
def first_call():
    began.set()
    parent.append(lock(parent_app))
thread = threading.Thread(target=first_call)
thread.start()
began.wait()
time.sleep(delay)
pid = os.fork()
if pid == 0:
    code = 0 if lock(child_app) == "locked" else 1
    if ending == "os._exit":
        os._exit(code)
    sys.exit(code)
deadline = time.monotonic() + bound
while True:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        child = os.waitstatus_to_exitcode(status)
        break
    if time.monotonic() > deadline:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        child = "hung"
        break
    time.sleep(0.005)
thread.join()
print(json.dumps({"child": child, "parent": parent[0]}))
""" % BOUND


class ForkDuringAFirstCall(CliTestCase):
    def test_a_child_forked_while_another_thread_loads_the_http_library_locks(self):
        index = self.serve_generated_index(LIBRARIES, ANSWER_DELAY)
        parent_app = write_app(self.path("parent"))
        child_app = write_app(self.path("child"))
        runs = [(delay, ending) for _ in range(ROUNDS) for delay in DELAYS for ending in ("os._exit", "sys.exit")]

        def run(case):
            delay, ending = case
            done = subprocess.run([sys.executable, "-c", FORKS, index.url, parent_app, child_app, str(delay), ending],
                                  env=self.env, capture_output=True, text=True, timeout=3 * BOUND)
            if done.returncode != 0:
                return {"exit": done.returncode, "stderr": done.stderr[-2000:]}
            return json.loads(done.stdout.splitlines()[-1])

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            outcomes = list(pool.map(run, runs))
        failed = [(case, outcome) for case, outcome in zip(runs, outcomes)
                  if outcome != {"child": 0, "parent": "locked"}]
        self.assertEqual(failed, [], f"{len(failed)} of {len(runs)} forks failed")
