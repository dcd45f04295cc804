"""`bundra lock` of 500 synthetic projects against an index server that answers every request
20 ms late, as one across a slow network would: shows what running index requests together
saves. Three set-ups: every version of a package with the same usages; usages that differ between
versions; the same from a server that closes every connection (HTTP/1.0). Usage:
python3 tests/bench/compare/lock_latency.py [--runs N]"""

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


def time_setup(ws, title, write_index, http10, runs):
    index = ws.root / write_index.__name__
    if not index.exists():
        write_index(index, PROJECTS)
    app = ws.root / "app"
    if not app.exists():
        write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
    lockfile = app / "bundra-lock.toml"
    asked = []
    with served_from_memory(index, delay=DELAY, asked=asked, http10=http10) as server:
        def lock():
            asked.clear()
            ws.bundra("lock", "--default-index", server.url, cwd=app)

        compare(f"lock of {PROJECTS} projects, {title}, answers {DELAY * 1000:.0f} ms late "
                "(peer: python3 -c pass)", lock, lambda: ws.run([ws.python, "-c", "pass"], cwd=app),
                runs=runs, prepare=lambda: lockfile.unlink(missing_ok=True))
        cpu = server.cpu_seconds() / (runs + 1)
    configs = sum(1 for path in asked if path.endswith("bundra-index-config.json"))
    print(f"  requests per lock: {len(asked)} (index config: {configs}); "
          f"the server's own CPU: {cpu * 1000:.0f} ms per lock", flush=True)


def main():
    runs = runs_from_argv(3)
    with workspace() as ws:
        for title, write_index, http10 in SETUPS:
            time_setup(ws, title, write_index, http10, runs)


if __name__ == "__main__":
    main()
