"""`bundra sync` of archived projects from an index directory (served on loopback) into an empty
environment, against `unzip -q` of the same archives: 50 archives of 5 members, then ONE archive
of 1000 and of 3000 members (the growth line: time for 3000 / time for 1000). With `--delay-ms D`
every answer of the server comes D ms late (as across a slow network) and only the 50-archive row
runs: the downloads' latency is what it measures. With `--instructions`, only the one-archive rows
run, each counting the instructions of one sync against one `unzip -q` (every thread's work
counted, so it is the processor time, not the wall time, that compares). With `--one-archive`,
only the one-archive rows run, timed. Usage:
python3 tests/bench/compare/sync_vs_unzip.py [--runs N] [--delay-ms D] [--instructions] [--one-archive]"""

import shutil
import sys

from instruction_count import compare_instructions, instructions_wanted
from side_by_side import compare, runs_from_argv, served_directory, workspace
from source_project import write_source_project

PROJECT_COUNT = 50
FILES_PER_PROJECT = 5
LARGE_MEMBER_COUNTS = (1000, 3000)


def build_index(ws, libraries):
    """An index holding each (name, file count) of `libraries` as a built archive, and an app
    that uses all of them."""
    index = ws.root / "index"
    index.mkdir()
    ws.bundra("index", "init", "--index-root", str(index), cwd=ws.root)
    usages = []
    for name, file_count in libraries:
        project = ws.root / "libs" / name
        write_source_project(project, name, file_count)
        kpar = ws.root / "libs" / f"{name}.kpar"
        ws.bundra("build", str(kpar), cwd=project)
        ws.bundra("index", "add", "--kpar-path", str(kpar), cwd=index)
        usages.append({"resource": f"pkg:bundra/bench/{name}", "versionConstraint": "^1.0.0"})
    app = ws.root / "app"
    write_source_project(app, "app", 1, version="0.1.0", usages=usages)
    return index, app


def delay_from_argv():
    """`--delay-ms D` on the command line in seconds, else 0."""
    if "--delay-ms" in sys.argv:
        return float(sys.argv[sys.argv.index("--delay-ms") + 1]) / 1000
    return 0.0


def bench_sync(title, libraries, runs, delay=0.0):
    """Our sync against `unzip -q` of every archive, each into an empty directory, the index's
    answers `delay` seconds late; returns our median time."""
    with workspace() as ws:
        index, app = build_index(ws, libraries)
        archives = sorted(index.rglob("project.kpar"))
        unpacked = ws.root / "unpacked"
        with served_directory(index, delay=delay) as url:
            ws.bundra("lock", "--default-index", url, cwd=app)

            def empty_targets():
                shutil.rmtree(app / ".bundra", ignore_errors=True)
                shutil.rmtree(unpacked, ignore_errors=True)
                unpacked.mkdir()

            def unzip_all():
                for i, archive in enumerate(archives):
                    ws.run(["unzip", "-q", str(archive), "-d", str(unpacked / str(i))], cwd=ws.root)

            if instructions_wanted():
                (archive,) = archives
                return compare_instructions(title.format(count=1), ws.bundra_argv("sync", "--no-index"),
                                            ["unzip", "-q", str(archive), "-d", str(unpacked / "0")], cwd=app,
                                            env=ws.env, prepare=empty_targets)[0]
            ours, _peer, _ratio = compare(title.format(count=len(archives)),
                                          lambda: ws.bundra("sync", "--no-index", cwd=app), unzip_all, runs=runs,
                                          prepare=empty_targets)
            return ours


def main():
    runs = runs_from_argv()
    delay = delay_from_argv()
    late = f", answers {delay * 1000:g} ms late" if delay else ""
    if instructions_wanted():
        for members in LARGE_MEMBER_COUNTS:
            bench_sync(f"sync of one archive of {members} members vs unzip -q", [("big", members)], runs)
        return
    if "--one-archive" not in sys.argv:
        bench_sync("sync of {count} archived projects" + late + " vs unzip -q",
                   [(f"lib{i:02}", FILES_PER_PROJECT) for i in range(PROJECT_COUNT)], runs, delay)
    if delay:
        return
    medians = [bench_sync(f"sync of one archive of {members} members vs unzip -q", [("big", members)], runs)
               for members in LARGE_MEMBER_COUNTS]
    print(f"growth of the one-archive sync: {medians[1] / medians[0]:.2f}x for "
          f"{LARGE_MEMBER_COUNTS[1] // LARGE_MEMBER_COUNTS[0]}x the members", flush=True)


if __name__ == "__main__":
    main()
