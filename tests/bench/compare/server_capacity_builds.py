"""`bundra lock` of 500 synthetic projects against `python3 -m http.server` (accept queue 5) and the
same handler with an accept queue of 128, for two or more builds of the library in turn within one
run (before and after a change), so that each build's ratio to the deep-queue server is measured
under the same load. Prints per build the medians, the median of the pairwise ratios and the
listen drops per lock against the short queue (counted in a network namespace of the driver's own
when run as root, as `server_capacity.py` does). Each build is a directory holding its
`_bundra_core` module (a copy of `build/python`). Usage:
python3 tests/bench/compare/server_capacity_builds.py [--runs N] [--delay-ms MS] BUILD_DIR BUILD_DIR..."""

import contextlib
import statistics
import sys

from lock_growth import usage, write_synthetic_index
from server_capacity import PROJECTS, python_servers
from side_by_side import runs_from_argv, timed, workspace
from source_project import write_source_project
from web_servers import in_own_network, listen_drops


def build_dirs_from_argv():
    """The arguments that are neither options nor their values."""
    builds, skip = [], False
    for arg in sys.argv[1:]:
        if skip or arg in ("--runs", "--delay-ms"):
            skip = not skip
            continue
        if not arg.startswith("--"):
            builds.append(arg)
    if len(builds) < 2:
        sys.exit(sys.modules["__main__"].__doc__)  # the usage of the driver that was run
    return builds


def main():
    in_own_network()
    runs = runs_from_argv(3)
    delay = float(sys.argv[sys.argv.index("--delay-ms") + 1]) / 1000 if "--delay-ms" in sys.argv else 0.0
    builds = build_dirs_from_argv()
    with workspace() as ws, contextlib.ExitStack() as stack:
        index = ws.root / "lock-index"
        write_synthetic_index(index, PROJECTS)
        app = ws.root / "lock-app"
        write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
        users, deep = stack.enter_context(python_servers(ws.python, index, delay))
        times = {(build, url): [] for build in builds for url in (users, deep)}
        drops = {build: [] for build in builds}
        for counted in [False] + [True] * runs:
            for build in builds:
                ws.env["PYTHONPATH"] = build
                for url in (users, deep):
                    (app / "bundra-lock.toml").unlink(missing_ok=True)
                    before = listen_drops()
                    elapsed = timed(lambda: ws.bundra("lock", "--default-index", url, cwd=app))  # noqa: B023
                    if counted:
                        times[(build, url)].append(elapsed)
                        if url == users:
                            drops[build].append(listen_drops() - before)
        late = f", answers {delay * 1000:.0f} ms late" if delay else ""
        for build in builds:
            ours, peer = times[(build, users)], times[(build, deep)]
            ratio = statistics.median(o / p for o, p in zip(ours, peer))
            print(f"lock of {PROJECTS} projects, python3 -m http.server{late} (peer: accept queue 128), {build}: "
                  f"ours {statistics.median(ours) * 1000:.0f} ms, peer {statistics.median(peer) * 1000:.0f} ms, "
                  f"ratio {ratio:.2f}; listen drops per lock: {drops[build]}", flush=True)


if __name__ == "__main__":
    main()
