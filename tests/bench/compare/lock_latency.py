"""`bundra lock` of 500 synthetic projects against an index server that answers every request
20 ms late, as one across a slow network would: shows what running index requests together
saves. Three set-ups: every version of a package with the same usages; usages that differ between
versions; the same from a server that closes every connection (HTTP/1.0). The peer is the
reference client (`reference_fetch.py`): the files the lock asked for, fetched 32 at a time from
the same server in the same run. Usage: python3 tests/bench/compare/lock_latency.py [--runs N]"""

import pathlib
import sys

from lock_growth import usage, write_synthetic_index, write_varied_index
from memory_server import served_from_memory
from side_by_side import compare, runs_from_argv, workspace
from source_project import write_source_project

PROJECTS = 500
DELAY = 0.020
SETUPS = (
    ("every version has the same usages", write_synthetic_index, False),
    ("usages differ between versions", write_varied_index, False),
    ("usages differ, HTTP/1.0 server", write_varied_index, True),
)
REFERENCE = pathlib.Path(__file__).resolve().parent / "reference_fetch.py"


def app_using_pkg0(ws):
    app = ws.root / "app"
    if not app.exists():
        write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
    return app


def lock_against_reference(ws, title, index, runs, delay=DELAY, http10=False):
    """Times a lock of an app using pkg0 against `index` served `delay` late, beside the reference
    client fetching the same files on the same server; prints both, their ratio and the lock's
    requests. Returns (ours, peer, ratio, requests per lock)."""
    app = app_using_pkg0(ws)
    lockfile = app / "bundra-lock.toml"
    asked = []
    with served_from_memory(index, delay=delay, asked=asked, http10=http10) as server:
        def lock():
            ws.bundra("lock", "--default-index", server.url, cwd=app)

        lockfile.unlink(missing_ok=True)
        lock()
        requests = len(asked)
        paths_file = ws.root / "asked.txt"
        paths_file.write_text("\n".join(asked) + "\n", encoding="utf-8")
        configs = sum(1 for path in asked if path.endswith("bundra-index-config.json"))
        result = compare(f"lock of {PROJECTS} projects, {title}, answers {delay * 1000:.0f} ms late "
                         "(peer: the reference client, 32 at a time)", lock,
                         lambda: ws.run([ws.python, str(REFERENCE), server.url, str(paths_file)], cwd=app),
                         runs=runs, prepare=lambda: lockfile.unlink(missing_ok=True))
        cpu = server.cpu_seconds() / (2 * runs + 3)
    print(f"  requests per lock: {requests} (index config: {configs}); "
          f"the server's own CPU: {cpu * 1000:.0f} ms per run", flush=True)
    return (*result, requests)


def index_dir(ws, write_index, *args):
    """The index `write_index` makes, written once per workspace."""
    index = ws.root / "-".join([write_index.__name__, *map(str, args)])
    if not index.exists():
        write_index(index, PROJECTS, *args)
    return index


def main():
    runs = runs_from_argv(3)
    with workspace() as ws:
        for title, write_index, http10 in SETUPS:
            lock_against_reference(ws, title, index_dir(ws, write_index), runs, http10=http10)


if __name__ == "__main__":
    sys.exit(main())
