"""`bundra lock` of 500 synthetic projects against an index server that answers every request
20 ms late, as one across a slow network would: shows what running index requests together
saves. Three set-ups: every version of a package with the same usages; usages that differ between
versions; the same from a server that closes every connection (HTTP/1.0). Each against two
servers: the asyncio server of `memory_server.py`, where a new connection costs nothing, and
Python's `ThreadingHTTPServer` (accept queue 128, HTTP/1.1 keep-alive but in the last set-up),
which starts a thread per connection. The peer is the reference client (`reference_fetch.py`):
the files the lock asked for, fetched 32 at a time from the same server in the same run. Each row
also gives the requests per lock and the connections each side opened per run (median, range).
Usage: python3 tests/bench/compare/lock_latency.py [--runs N]"""

import pathlib
import statistics
import sys

from lock_growth import usage, write_synthetic_index, write_varied_index
from lock_servers import asyncio_server, lock_paths, threaded_server
from side_by_side import compare, runs_from_argv, workspace
from source_project import write_source_project

PROJECTS = 500
DELAY = 0.020
SETUPS = (
    ("every version has the same usages", write_synthetic_index, False),
    ("usages differ between versions", write_varied_index, False),
    ("usages differ, HTTP/1.0 server", write_varied_index, True),
)
SERVERS = (
    ("asyncio server", asyncio_server),
    ("a thread per connection (accept queue 128)", threaded_server),
)
REFERENCE = pathlib.Path(__file__).resolve().parent / "reference_fetch.py"


def app_using_pkg0(ws):
    app = ws.root / "app"
    if not app.exists():
        write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
    return app


def python_reference(ws, url, paths_file):
    """The argv of the reference client: `reference_fetch.py`, 32 at a time."""
    return [ws.python, str(REFERENCE), url, str(paths_file)]


def counting(action, served, seen):
    """`action`, appending to `seen` the requests and connections the server met while it ran."""
    def run():
        requests, connections = served.counts()
        action()
        after = served.counts()
        seen.append((after[0] - requests, after[1] - connections))
    return run


def spread(values):
    """The median of whole numbers, with their range when they differ."""
    values = sorted(values)
    middle = statistics.median(values)
    return f"{middle:.0f}" if values[0] == values[-1] else f"{middle:.0f} ({values[0]}-{values[-1]})"


def lock_against_reference(ws, title, index, runs, delay=DELAY, http10=False, serve=asyncio_server,
                           reference=python_reference, peer="the reference client, 32 at a time"):
    """Times a lock of an app using pkg0 against `index` on the server `serve` starts, answers
    `delay` late, beside the reference client `peer` (its argv from `reference(ws, url,
    paths_file)`) fetching the lock's files from the same server; prints both, their ratio, and
    the requests and connections of each per run. Returns (ours, peer, ratio, requests per lock)."""
    app = app_using_pkg0(ws)
    lockfile = app / "bundra-lock.toml"
    lockfile.unlink(missing_ok=True)
    paths = lock_paths(ws, index, app)
    paths_file = ws.root / "asked.txt"
    paths_file.write_text("\n".join(paths) + "\n", encoding="utf-8")
    configs = sum(1 for path in paths if path.endswith("bundra-index-config.json"))
    ours_seen, peer_seen = [], []
    with serve(ws, index, delay, http10) as served:
        lock = counting(lambda: ws.bundra("lock", "--default-index", served.url, cwd=app), served, ours_seen)
        fetch = counting(lambda: ws.run(reference(ws, served.url, paths_file), cwd=app), served, peer_seen)
        result = compare(f"lock of {PROJECTS} projects, {title}, answers {delay * 1000:.0f} ms late "
                         f"(peer: {peer})", lock, fetch,
                         runs=runs, prepare=lambda: lockfile.unlink(missing_ok=True))
        cpu = served.cpu_seconds() / (2 * runs + 2) if served.cpu_seconds else None
    print(f"  requests per lock: {spread(r for r, _ in ours_seen)} (index config: {configs}); "
          f"connections per lock: {spread(c for _, c in ours_seen)}, per reference run: "
          f"{spread(c for _, c in peer_seen)}"
          + (f"; the server's own CPU: {cpu * 1000:.0f} ms per run" if cpu is not None else ""), flush=True)
    return (*result, len(paths))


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
            for server, serve in SERVERS:
                lock_against_reference(ws, f"{title}, {server}", index_dir(ws, write_index), runs,
                                       http10=http10, serve=serve)


if __name__ == "__main__":
    sys.exit(main())
