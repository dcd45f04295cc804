"""The sync from nothing of `sync_from_nothing.py` (200 projects of 50 members, chains of 20
usages, every answer 20 ms late) for two or more builds of the library in turn within one run
(before and after a change), so that each build meets the same load. Per build: the median wall
time with its range, the median of the pairwise ratios to the first build, and where the time
went as the server saw it (medians over the runs, from the sync's start): its first request, the
solve's last `versions.json`, the last entry file and the last archive asked for. Each build is a
directory holding its `_bundra_core` module (a copy of `build/python`). With `--installs` the
lockfile is kept (made once, by the first build): the syncs time the installs alone, and each round
also unpacks the same archives with `unzip -q` one after another, the yardstick. Usage:
python3 tests/bench/compare/sync_from_nothing_builds.py [--runs N] [--delay-ms MS] [--installs] BUILD_DIR..."""

import os
import shutil
import statistics
import subprocess
import sys
import time

from memory_server import served_from_memory
from server_capacity_builds import build_dirs_from_argv
from side_by_side import runs_from_argv, workspace
from sync_from_nothing import VERSIONS, build_index


class TimedPaths(list):
    """The paths asked for, each with the moment it arrived."""

    def append(self, path):
        super().append((time.perf_counter(), path))


def phases(asked, start):
    """Milliseconds from `start` to the first request and to the last of each kind."""
    def last(suffixes):
        times = [at for at, path in asked if path.split("?", 1)[0].endswith(suffixes)]
        return (max(times) - start) * 1000 if times else 0.0
    return {"first request": (min(at for at, _ in asked) - start) * 1000,
            "last versions.json": last(("versions.json",)),
            "last entry file": last((".project.json", ".meta.json")),
            "last archive": last((".kpar",))}


def unzip_installed(ws, index):
    """Seconds to unpack the archives the sync installs (the newest version of each project), one
    `unzip -q` after another."""
    archives = sorted(p for p in index.rglob("project.kpar") if VERSIONS[-1] in str(p))
    target = ws.root / "unzipped"
    start = time.perf_counter()
    for archive in archives:
        shutil.rmtree(target, ignore_errors=True)
        subprocess.run(["unzip", "-q", str(archive), "-d", str(target)], check=True)
    return time.perf_counter() - start


def main():
    runs = runs_from_argv(5)
    installs = "--installs" in sys.argv
    delay = float(sys.argv[sys.argv.index("--delay-ms") + 1]) / 1000 if "--delay-ms" in sys.argv else 0.02
    builds = [os.path.abspath(build) for build in build_dirs_from_argv()]
    with workspace() as ws:
        index, app = build_index(ws, 200)
        asked = TimedPaths()
        times = {build: [] for build in builds}
        seen = {build: [] for build in builds}
        unzipped = []
        with served_from_memory(index, delay=delay, asked=asked) as server:
            if installs:
                lock = ws.bundra_argv("lock", "--default-index", server.url)
                subprocess.run(lock, cwd=app, env=dict(ws.env, PYTHONPATH=builds[0]), check=True)
            for counted in [False] + [True] * runs:
                if installs and counted:
                    unzipped.append(unzip_installed(ws, index))
                for build in builds:
                    shutil.rmtree(app / ".bundra", ignore_errors=True)
                    if not installs:
                        (app / "bundra-lock.toml").unlink(missing_ok=True)
                    asked.clear()
                    env = dict(ws.env, PYTHONPATH=build)
                    start = time.perf_counter()
                    done = subprocess.run(ws.bundra_argv("sync", "--default-index", server.url), cwd=app, env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    elapsed = time.perf_counter() - start
                    if done.returncode != 0:
                        sys.exit(f"sync with {build} failed:\n{done.stderr.decode(errors='replace')[-2000:]}")
                    if counted:
                        times[build].append(elapsed)
                        seen[build].append(phases(asked, start))
        first = builds[0]
        for build in builds:
            ratio = statistics.median(t / f for t, f in zip(times[build], times[first]))
            timeline = ", ".join(f"{name} {statistics.median(p[name] for p in seen[build]):.0f}"
                                 for name in seen[build][0])
            print(f"{build}: {statistics.median(times[build]) * 1000:.0f} ms "
                  f"({min(times[build]) * 1000:.0f}-{max(times[build]) * 1000:.0f} over {runs} runs), "
                  f"{ratio:.2f} of the first build; {timeline} ms", flush=True)
        if unzipped:
            print(f"200x unzip -q: {statistics.median(unzipped) * 1000:.0f} ms; installs / unzip: " +
                  ", ".join(f"{os.path.basename(b)} {statistics.median(t / u for t, u in zip(times[b], unzipped)):.3f}"
                            for b in builds), flush=True)
        print(f"load average {os.getloadavg()[0]:.2f}", flush=True)


if __name__ == "__main__":
    main()
