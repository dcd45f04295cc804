"""The lock of `lock_latency.py` against Python's `ThreadingHTTPServer` (the handler of
`python3 -m http.server`, a thread per connection, accept queue 512), every answer 20 ms late, in
its three set-ups (every version with the same usages, HTTP/1.1 keep-alive; usages differ,
keep-alive; usages differ, HTTP/1.0 closing every connection), for two or more builds of the
library in turn within one run (before and after a change), so that each build meets the same
load. Per set-up and build: the median wall time with its range, the median of the pairwise
ratios to the first build, and the connections per lock (from the server's log). Each build is a
directory holding its `_bundra_core` module (a copy of `build/python`). Usage:
python3 tests/bench/compare/lock_latency_builds.py [--runs N] [--delay-ms MS] BUILD_DIR BUILD_DIR..."""

import os
import statistics
import sys

from lock_latency import PROJECTS, SETUPS, app_using_pkg0, counting, index_dir, spread
from lock_servers import threaded_server
from server_capacity_builds import build_dirs_from_argv
from side_by_side import runs_from_argv, timed, workspace

QUEUE = 512


def main():
    runs = runs_from_argv(3)
    delay = float(sys.argv[sys.argv.index("--delay-ms") + 1]) / 1000 if "--delay-ms" in sys.argv else 0.02
    builds = [os.path.abspath(build) for build in build_dirs_from_argv()]
    with workspace() as ws:
        app = app_using_pkg0(ws)
        lockfile = app / "bundra-lock.toml"
        for title, write_index, http10 in SETUPS:
            times = {build: [] for build in builds}
            seen = {build: [] for build in builds}
            with threaded_server(ws, index_dir(ws, write_index), delay, http10, queue=QUEUE) as served:
                def lock():
                    ws.bundra("lock", "--default-index", served.url, cwd=app)  # noqa: B023

                for counted in [False] + [True] * runs:
                    for build in builds:
                        ws.env["PYTHONPATH"] = build
                        lockfile.unlink(missing_ok=True)
                        elapsed, kept = [], seen[build] if counted else []
                        counting(lambda: elapsed.append(timed(lock)), served, kept)()  # noqa: B023
                        if counted:
                            times[build].extend(elapsed)
            first = builds[0]
            for build in builds:
                ratio = statistics.median(t / f for t, f in zip(times[build], times[first]))
                print(f"lock of {PROJECTS} projects, {title}, ThreadingHTTPServer (accept queue {QUEUE}), answers "
                      f"{delay * 1000:.0f} ms late, {build}: {statistics.median(times[build]) * 1000:.0f} ms "
                      f"({min(times[build]) * 1000:.0f}-{max(times[build]) * 1000:.0f} over {runs} runs), "
                      f"{ratio:.2f} of the first build; connections per lock: "
                      f"{spread(c for _, c in seen[build])}", flush=True)
        print(f"load average {os.getloadavg()[0]:.2f}", flush=True)


if __name__ == "__main__":
    main()
