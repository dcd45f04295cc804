"""The lock and the sync of a project whose one usage is a source tree over HTTP (four sources
whose checksums are computed, cut from the standard library) on a server that answers every
request 300 ms late. What can run together does: the probe's two requests, both project files of
a read, the four sources of a checksum; so a step should take about as many answer times as it
has such rounds, not one per request. Peer: the very requests the step sent (as the server saw
them) made all at once by `curl --parallel`, the floor of one answer time.
Prints each step's time beside the peer's and their ratio, its requests, and what one request
after another would wait for answers alone.
Usage: python3 tests/bench/compare/remote_tree_together.py [--runs N] [--delay-ms D]"""

import json
import shutil
import sys

from memory_server import served_from_memory
from side_by_side import compare, runs_from_argv, workspace
from source_project import write_source_project

SOURCES = 4


def delay_from_argv(default):
    if "--delay-ms" in sys.argv:
        return int(sys.argv[sys.argv.index("--delay-ms") + 1]) / 1000
    return default


def curl_together(ws, url, paths, cwd):
    """One `curl` making every request at once, each answer thrown away."""
    argv = ["curl", "--silent", "--parallel", "--parallel-immediate",
            "--parallel-max", str(max(1, len(paths)))]
    for path in paths:
        argv += ["--output", "/dev/null", url.rstrip("/") + path]
    return lambda: ws.run(argv, cwd=cwd)


def main():
    runs = runs_from_argv(5)
    delay = delay_from_argv(0.3)
    if shutil.which("curl") is None:
        sys.exit("curl is needed for the peer")
    with workspace() as ws:
        served = ws.root / "served"
        write_source_project(served / "tree", "tree", SOURCES)
        asked = []
        with served_from_memory(served, delay=delay, asked=asked) as server:
            app = ws.root / "app"
            app.mkdir()
            (app / ".project.json").write_text(json.dumps(
                {"name": "app", "publisher": "bench", "version": "0.1.0",
                 "usage": [{"resource": f"{server.url}tree/"}]}), encoding="utf-8")
            (app / ".meta.json").write_text(json.dumps({"index": {}, "created": "2025-01-01T00:00:00Z"}),
                                            encoding="utf-8")

            def lock():
                ws.bundra("lock", "--no-index", cwd=app)

            def sync():
                ws.bundra("sync", "--no-index", cwd=app)

            def no_environment():
                shutil.rmtree(app / ".bundra", ignore_errors=True)

            steps = [("lock", lock, None), ("sync into no environment", sync, no_environment)]
            for name, step, prepare in steps:
                if prepare:
                    prepare()
                asked.clear()
                step()
                paths = list(asked)
                compare(f"{name} of one source-tree usage ({SOURCES} sources), answers {delay * 1000:.0f} ms late "
                        f"(peer: its {len(paths)} requests at once by curl --parallel)",
                        step, curl_together(ws, server.url, paths, ws.root), runs=runs, prepare=prepare)
                print(f"  {name}: {len(paths)} requests; one after another would wait "
                      f"{len(paths) * delay * 1000:.0f} ms for answers alone", flush=True)


if __name__ == "__main__":
    main()
