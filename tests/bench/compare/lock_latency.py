"""`bundra lock` of 500 synthetic projects against an index server that answers every request
20 ms late, as one across a slow network would: shows what running index requests together
saves. Usage: python3 tests/bench/compare/lock_latency.py [--runs N]"""

from lock_growth import usage, write_synthetic_index
from side_by_side import compare, runs_from_argv, served_directory, workspace
from source_project import write_source_project

PROJECTS = 500
DELAY = 0.020


def main():
    runs = runs_from_argv(3)
    with workspace() as ws:
        index = ws.root / "index"
        write_synthetic_index(index, PROJECTS)
        app = ws.root / "app"
        write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
        lockfile = app / "bundra-lock.toml"
        asked = []
        with served_directory(index, delay=DELAY, asked=asked) as url:
            def lock():
                asked.clear()
                ws.bundra("lock", "--default-index", url, cwd=app)

            compare(f"lock of {PROJECTS} projects, answers {DELAY * 1000:.0f} ms late (peer: python3 -c pass)",
                    lock, lambda: ws.run([ws.python, "-c", "pass"], cwd=app),
                    runs=runs, prepare=lambda: lockfile.unlink(missing_ok=True))
        configs = sum(1 for path in asked if path.endswith("bundra-index-config.json"))
        print(f"requests per lock: {len(asked)} (index config: {configs})")


if __name__ == "__main__":
    main()
