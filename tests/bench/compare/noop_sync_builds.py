"""`bundra sync` with nothing to do in a project of 500 installed entries whose usages chain (library
i uses i + 1 and 4 to 9 later ones, as `sync-fast` has them: a lockfile of some 290 KB and an
`env.toml` of some 230 KB), for two or more builds in turn within one run, each beside
`python3 -c "import _bundra_core"` from the same build. The interpreter's start swings by several
milliseconds from run to run; so per build: the median and the least of the sync and of the import,
and the ratio of each pair. Each build is a directory holding its `_bundra_core` module (a copy of
`build/python`); the first installs the fixture, and each build syncs a copy of the app of its own:
the mark of the entry check that one build leaves is unreadable to another, so on one app each
sync would find the other's and read every entry again. Usage:
python3 tests/bench/compare/noop_sync_builds.py [--runs N] BUILD_DIR..."""

import concurrent.futures
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

from server_capacity_builds import build_dirs_from_argv
from side_by_side import runs_from_argv, served_directory, workspace
from source_project import write_source_project

PROJECTS = 500


def usage(i):
    return {"resource": f"pkg:bundra/bench/lib{i:03}", "versionConstraint": "^1.0.0"}


def chained_usages(i, rng):
    later = range(i + 2, PROJECTS)
    picked = [i + 1] if i + 1 < PROJECTS else []
    return [usage(j) for j in picked + rng.sample(later, min(len(later), rng.randint(4, 9)))]


def build_index(ws):
    """Every library built and added to an index; the app uses the first, which reaches all."""
    index = ws.root / "index"
    index.mkdir()
    ws.bundra("index", "init", "--index-root", str(index), cwd=ws.root)
    rng = random.Random(PROJECTS)
    usages = [chained_usages(i, rng) for i in range(PROJECTS)]

    def build(i):
        project = ws.root / "libs" / f"lib{i:03}"
        write_source_project(project, f"lib{i:03}", 2, usages=usages[i])
        kpar = project.parent / f"lib{i:03}.kpar"
        ws.bundra("build", str(kpar), cwd=project)
        return kpar

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        kpars = list(pool.map(build, range(PROJECTS)))
    for kpar in kpars:  # `index add` rewrites shared files: one at a time
        ws.bundra("index", "add", "--kpar-path", str(kpar), cwd=index)
    app = ws.root / "app"
    write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
    return index, app


def own_copy(app, number):
    """The installed app copied whole for one build (links kept as links)."""
    copy = app.with_name(f"{app.name}-{number}")
    shutil.copytree(app, copy, symlinks=True)
    return copy


def timed(argv, cwd, env):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def main():
    runs = runs_from_argv(21)
    builds = [os.path.abspath(build) for build in build_dirs_from_argv()]
    with workspace() as ws:
        ws.env["PYTHONPATH"] = builds[0]
        index, app = build_index(ws)
        with served_directory(index) as url:
            ws.bundra("lock", "--default-index", url, cwd=app)
            ws.bundra("sync", cwd=app)
        offline = dict(ws.env, BUNDRA_DEFAULT_INDEX="http://127.0.0.1:9/")
        envs = {build: dict(offline, PYTHONPATH=build) for build in builds}
        apps = {build: own_copy(app, number) for number, build in enumerate(builds)}
        for build in builds:  # each copy's first check reads every entry and leaves the build's mark
            timed(ws.bundra_argv("sync"), apps[build], envs[build])
        times = {build: ([], []) for build in builds}
        for round_ in range(runs + 1):
            for build in builds:
                sync = timed(ws.bundra_argv("sync"), apps[build], envs[build])
                imported = timed([ws.python, "-c", "import _bundra_core"], apps[build], envs[build])
                if round_:  # the first round warms the caches
                    times[build][0].append(sync)
                    times[build][1].append(imported)
    print(f"sync with nothing to do ({PROJECTS} chained projects) vs import _bundra_core, {runs} rounds")
    for build, (syncs, imports) in times.items():
        print(f"{build}: sync {statistics.median(syncs):.1f} ms (least {min(syncs):.1f}), import "
              f"{statistics.median(imports):.1f} ms (least {min(imports):.1f}); ratio of medians "
              f"{statistics.median(syncs) / statistics.median(imports):.2f}, of the least {min(syncs) / min(imports):.2f}")


if __name__ == "__main__":
    main()
