"""`bundra lock` against a synthetic index of 500 projects with 5-10 usages each, and of 5000: the
ratio of the two times shows how locking grows with the graph. With `--instructions`, counts the
instructions of one lock of 500 projects whose usages differ between versions (the checks' set-up)
instead. Usage:
python3 tests/bench/compare/lock_growth.py [--runs N] [--instructions]"""

import json
import random

from instruction_count import compare_instructions, instructions_wanted
from memory_server import served_from_memory
from side_by_side import compare, runs_from_argv, workspace
from source_project import write_source_project

VERSIONS = ("1.0.0", "1.1.0")
DIGEST = "sha256:" + "0" * 64


def usage(i, constraint="^1.0.0"):
    return {"resource": f"pkg:bundra/bench/pkg{i}", "versionConstraint": constraint}


def write_json(path, value):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(value), encoding="utf-8")


def write_synthetic_index(directory, project_count):
    """Projects pkg0..pkgN-1 in two versions each; pkg_i uses pkg_i+1 and 4-9 others further on (a graph
    without cycles that reaches every project from pkg0), the same usages in both versions."""
    rng = random.Random(project_count)
    for i in range(project_count):
        later = range(i + 2, project_count)
        targets = ([i + 1] if i + 1 < project_count else []) + rng.sample(later, min(len(later), rng.randint(4, 9)))
        usages = [usage(t) for t in targets]
        base = directory / "bench" / f"pkg{i}"
        write_json(base / "versions.json", {"versions": [
            {"version": v, "usage": usages, "kpar_size": 1, "kpar_digest": DIGEST} for v in reversed(VERSIONS)]})
        for v in VERSIONS:
            write_json(base / v / ".project.json", {"name": f"pkg{i}", "publisher": "bench", "version": v,
                                                    "usage": usages})
            write_json(base / v / ".meta.json", {"index": {}, "created": "2025-01-01T00:00:00Z"})


def write_varied_index(directory, project_count, versions=("1.0.0", "1.1.0", "1.2.0"), pinned_share=0.0):
    """Projects pkg0..pkgN-1 in three versions each, every version with usages of its own: pkg_i+1
    and 1-5 others further on (2-6 in all), so that what a package leads to depends on the version
    the solver keeps. A `pinned_share` of the usages ask for `~1.0.0` rather than `^1.0.0`."""
    rng = random.Random(project_count + 1)
    pins = random.Random(project_count + 2)

    def usage_of(target):
        return usage(target, "~1.0.0" if pinned_share and pins.random() < pinned_share else "^1.0.0")

    for i in range(project_count):
        later = range(i + 2, project_count)
        base = directory / "bench" / f"pkg{i}"
        listed = []
        for v in versions:
            targets = ([i + 1] if i + 1 < project_count else []) + rng.sample(later, min(len(later), rng.randint(1, 5)))
            usages = [usage_of(t) for t in targets]
            listed.append({"version": v, "usage": usages, "kpar_size": 1, "kpar_digest": DIGEST})
            write_json(base / v / ".project.json", {"name": f"pkg{i}", "publisher": "bench", "version": v,
                                                    "usage": usages})
            write_json(base / v / ".meta.json", {"index": {}, "created": "2025-01-01T00:00:00Z"})
        write_json(base / "versions.json", {"versions": list(reversed(listed))})


def write_pinned_index(directory, project_count, pinned_share):
    """The varied index with `pinned_share` of its usages pinned to `~1.0.0`."""
    write_varied_index(directory, project_count, pinned_share=pinned_share)


def time_lock(ws, project_count, runs):
    index = ws.root / f"index{project_count}"
    write_synthetic_index(index, project_count)
    app = ws.root / f"app{project_count}"
    write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
    lockfile = app / "bundra-lock.toml"
    locks = runs + 1
    with served_from_memory(index) as server:
        ours, _, _ = compare(f"lock of {project_count} projects (peer: python3 -c pass)",
                             lambda: ws.bundra("lock", "--default-index", server.url, cwd=app),
                             lambda: ws.run([ws.python, "-c", "pass"], cwd=app),
                             runs=runs, prepare=lambda: lockfile.unlink(missing_ok=True))
        print(f"  the server's own CPU: {server.cpu_seconds() / locks * 1000:.0f} ms per lock", flush=True)
    return ours


def count_lock(ws, project_count):
    """The lock's own instructions, answers at once: a figure the machine's load does not move."""
    index = ws.root / f"varied{project_count}"
    write_varied_index(index, project_count)
    app = ws.root / f"app-varied{project_count}"
    write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
    lockfile = app / "bundra-lock.toml"
    with served_from_memory(index) as server:
        compare_instructions(f"lock of {project_count} projects, usages differ (peer: python3 -c pass)",
                             ws.bundra_argv("lock", "--default-index", server.url), [ws.python, "-c", "pass"],
                             cwd=app, env=ws.env, prepare=lambda: lockfile.unlink(missing_ok=True))


def main():
    runs = runs_from_argv(3)
    with workspace() as ws:
        if instructions_wanted():
            count_lock(ws, 500)
            return
        small = time_lock(ws, 500, runs)
        large = time_lock(ws, 5000, runs)
    print(f"lock growth: 10x the projects takes {large / small:.1f}x the time")


if __name__ == "__main__":
    main()
